/*
 * Scrolls by moving every child widget up by the offset, so the box's own rectangle stays the view
 * while the children carry the shift. Each child gets an event filter when it arrives. Its moves,
 * resizes, shows and hides, and children arriving or leaving, queue one deferred
 * updateScrollRange. That call recomputes the content height, sets the bar's range and visibility,
 * and pulls the offset back into range. scrollTo keeps the bar's value in step without coming back
 * in through the bar's signal.
 */
#include "platform/ui/TScrollBox.h"

#include <QChildEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

TScrollBox::TScrollBox(QWidget *parent) : QWidget(parent) {
    // Made after the other members: its arrival as a child already runs event().
    m_bar = new QScrollBar(Qt::Vertical, this);
    m_bar->hide();
    m_bar->setSingleStep(24);
    connect(m_bar, &QScrollBar::valueChanged, this, &TScrollBox::scrollTo);
}

int TScrollBox::contentHeight() const {
    int bottom = 0;
    for (QObject *object : children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!child || child == m_bar || child->isHidden())
            continue;
        // Adding the offset undoes the scroll: a child at y 40, 20 pixels tall, with offset 100
        // gives 59 + 1 + 100 = 160.
        bottom = qMax(bottom, child->geometry().bottom() + 1 + m_offset);
    }
    return bottom;
}

void TScrollBox::updateScrollRange() {
    // Content 500 high in a box 300 high gives a range of 200; content no taller than the box
    // gives 0 and hides the bar.
    const int range = qMax(0, contentHeight() - height());
    {
        // Blocked so that a range change that clamps the bar's value does not call scrollTo
        // through valueChanged.
        const QSignalBlocker blocker(m_bar);
        m_bar->setRange(0, range);
        m_bar->setPageStep(qMax(1, height()));
    }
    if (range > 0) {
        m_bar->setGeometry(width() - ScrollBarWidth, 0, ScrollBarWidth, height());
        m_bar->raise();
        m_bar->show();
    } else {
        m_bar->hide();
    }
    if (m_offset > range)
        scrollTo(range);
}

void TScrollBox::scrollTo(int offset) {
    // Clamped against the bar's maximum, so the range must already have been set by
    // updateScrollRange.
    offset = qBound(0, offset, m_bar->maximum());
    const int delta = offset - m_offset;
    if (delta != 0) {
        // Marks these moves as the box's own, so the event filter does not queue an update for
        // each of them.
        m_moving = true;
        for (QObject *object : children()) {
            auto *child = qobject_cast<QWidget *>(object);
            if (child && child != m_bar)
                child->move(child->x(), child->y() - delta);
        }
        m_moving = false;
        m_offset = offset;
    }
    const QSignalBlocker blocker(m_bar);
    m_bar->setValue(m_offset);
}

void TScrollBox::ensureVisible(QWidget *child) {
    if (!child || child->parentWidget() != this)
        return;
    updateScrollRange();
    const QRect r = child->geometry();
    if (r.top() < 0)
        scrollTo(m_offset + r.top());
    else if (r.bottom() + 1 > height())
        scrollTo(m_offset + r.bottom() + 1 - height());
}

bool TScrollBox::event(QEvent *event) {
    if (!m_bar)
        return QWidget::event(event);
    if (event->type() == QEvent::ChildAdded) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child != m_bar && child->isWidgetType()) {
            child->installEventFilter(this);
            queueUpdate();
        }
    } else if (event->type() == QEvent::ChildRemoved) {
        bool anyLeft = false;
        for (QObject *object : children())
            anyLeft = anyLeft || (object != m_bar && object->isWidgetType());
        // A new set of children starts at the top again.
        if (!anyLeft)
            m_offset = 0;
        queueUpdate();
    }
    return QWidget::event(event);
}

bool TScrollBox::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (!m_moving)
            queueUpdate();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TScrollBox::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    updateScrollRange();
}

void TScrollBox::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    updateScrollRange();
}

void TScrollBox::wheelEvent(QWheelEvent *event) {
    if (m_bar->isHidden()) {
        event->ignore();
        return;
    }
    // One wheel notch reports 120, so a notch down (-120) adds 24 pixels, one single step, to the
    // offset.
    scrollTo(m_offset - event->angleDelta().y() * m_bar->singleStep() / 120);
    event->accept();
}

void TScrollBox::queueUpdate() {
    if (m_updateQueued)
        return;
    m_updateQueued = true;
    // Queued so that a burst of child changes leads to one recomputation after they are done.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_updateQueued = false;
            updateScrollRange();
        },
        Qt::QueuedConnection);
}

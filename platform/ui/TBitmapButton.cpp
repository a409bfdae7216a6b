/*
 * Draws one frame from a four-frame strip, chosen by state(), which ranks disabled over pressed
 * over pointed-at. The mouse handlers emit mouseDown and mouseUp around QAbstractButton's own
 * handling, which still produces clicked().
 */
#include "platform/ui/TBitmapButton.h"

#include <QMouseEvent>
#include <QPainter>

TBitmapButton::TBitmapButton(QWidget *parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    // Hover lets enterEvent and leaveEvent track m_hot for the pointed-at frame.
    setAttribute(Qt::WA_Hover);
}

void TBitmapButton::setBitmap(const QPixmap &strip) {
    m_strip = strip;
    updateGeometry();
    update();
}

QPixmap TBitmapButton::picture(State state) const {
    if (m_strip.isNull())
        return {};
    // Each frame is a quarter of the strip. For example, a 352-pixel strip gives 88-pixel frames,
    // and Down (2) starts at x = 176.
    const int frameWidth = m_strip.width() / 4;
    return m_strip.copy(frameWidth * state, 0, frameWidth, m_strip.height());
}

TBitmapButton::State TBitmapButton::state() const {
    if (!isEnabled())
        return Disabled;
    if (isDown())
        return Down;
    return m_hot ? Hot : Normal;
}

QSize TBitmapButton::sizeHint() const {
    if (m_strip.isNull())
        return {88, 32};
    return {m_strip.width() / 4, m_strip.height()};
}

void TBitmapButton::paintEvent(QPaintEvent *) {
    if (m_strip.isNull())
        return;
    const int frameWidth = m_strip.width() / 4;
    QPainter painter(this);
    painter.drawPixmap(QPoint(0, 0), m_strip, QRect(frameWidth * state(), 0, frameWidth, m_strip.height()));
}

void TBitmapButton::mousePressEvent(QMouseEvent *event) {
    // mouseDown is emitted for every button, before the base class handles the press.
    emit mouseDown(event->button(), event->modifiers(), event->position().toPoint());
    QAbstractButton::mousePressEvent(event);
    // Other buttons are taken too, so a press never reaches the background picture below (a drag).
    event->accept();
}

void TBitmapButton::mouseReleaseEvent(QMouseEvent *event) {
    // The position test comes before the base handling, and mouseUp fires only for a release
    // inside the button while it is enabled.
    const bool over = rect().contains(event->position().toPoint());
    QAbstractButton::mouseReleaseEvent(event);
    event->accept();
    if (over && isEnabled())
        emit mouseUp(event->button(), event->modifiers(), event->position().toPoint());
}

void TBitmapButton::enterEvent(QEnterEvent *event) {
    m_hot = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TBitmapButton::leaveEvent(QEvent *event) {
    m_hot = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TBitmapButton::hideEvent(QHideEvent *event) {
    // Clearing the flag means the button shows the normal frame when it reappears, until the
    // pointer enters again.
    m_hot = false;
    QAbstractButton::hideEvent(event);
}

void TBitmapButton::changeEvent(QEvent *event) {
    // state() returns Disabled from isEnabled(), so a change of enabled state needs a repaint.
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

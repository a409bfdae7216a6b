#pragma once

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

// A picture drawn at its own size from the top-left corner and cut off at the edges; with AutoSize it takes
// the size of its picture. It reports its mouse presses.
class TImage : public QLabel {
    Q_OBJECT

public:
    explicit TImage(QWidget *parent = nullptr) : QLabel(parent) {
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setAttribute(Qt::WA_TranslucentBackground);
    }

    void setAutoSize(bool autoSize) {
        m_autoSize = autoSize;
        if (m_autoSize)
            fit();
    }
    bool autoSize() const { return m_autoSize; }

    // Hides QLabel::setPixmap so that an auto-sized picture follows every new picture.
    void setPixmap(const QPixmap &picture) {
        QLabel::setPixmap(picture);
        if (m_autoSize)
            fit();
    }

signals:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos);

protected:
    void mousePressEvent(QMouseEvent *event) override {
        event->accept();
        emit mouseDown(event->button(), event->modifiers(), event->position().toPoint());
    }

private:
    void fit() { resize(pixmap().isNull() ? QSize(0, 0) : pixmap().deviceIndependentSize().toSize()); }

    bool m_autoSize = false;
};

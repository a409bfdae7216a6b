/*
 * Fills its whole rectangle with the stored colour unless it is transparent, repainting after
 * either setter, and turns presses and releases into signals carrying the button, the modifiers
 * and the point in the panel's own coordinates.
 */
#include "platform/ui/TCnPanel.h"

#include <QMouseEvent>
#include <QPainter>

TCnPanel::TCnPanel(QWidget *parent) : QWidget(parent), m_color(palette().color(QPalette::Window)) {}

void TCnPanel::setColor(const QColor &color) {
    m_color = color;
    update();
}

void TCnPanel::setTransparent(bool transparent) {
    m_transparent = transparent;
    update();
}

void TCnPanel::paintEvent(QPaintEvent *) {
    if (m_transparent)
        return;
    QPainter(this).fillRect(rect(), m_color);
}

void TCnPanel::mousePressEvent(QMouseEvent *event) {
    // Accepting keeps the press from going on to the parent widget.
    event->accept();
    emit mouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

void TCnPanel::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    emit mouseUp(event->button(), event->modifiers(), event->position().toPoint());
}

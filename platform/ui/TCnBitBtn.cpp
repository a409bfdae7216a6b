/*
 * Paints a round-cornered button from three colours, with the face darkened while pressed and
 * replaced or lightened under the mouse. The style adds a raised edge, and the flat-border flag
 * adds a dark outline. setButtonState applies preset colour sets.
 */
#include "platform/ui/TCnBitBtn.h"

#include <QPainter>
#include <QPainterPath>

TCnBitBtn::TCnBitBtn(QWidget *parent)
    : QAbstractButton(parent), m_color(buttonFace()), m_fontColor(Qt::black) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
}

QColor TCnBitBtn::buttonFace() {
    return QColor(0xF0, 0xF0, 0xF0);
}

QColor TCnBitBtn::activeCaption() {
    return QColor(0x1F, 0x4E, 0x9A);
}

void TCnBitBtn::setColor(const QColor &color) {
    m_color = color;
    update();
}

void TCnBitBtn::setHotTrackColor(const QColor &color) {
    m_hotTrackColor = color;
    update();
}

void TCnBitBtn::setFontColor(const QColor &color) {
    m_fontColor = color;
    update();
}

void TCnBitBtn::setModernBtnStyle(ModernBtnStyle style) {
    m_style = style;
    update();
}

void TCnBitBtn::setFlatBorder(bool flatBorder) {
    m_flatBorder = flatBorder;
    update();
}

void TCnBitBtn::setButtonState(int state) {
    // States 1 and 2 set the face, hover and caption colours; 3 and 4 set the face alone; any
    // other value returns without a repaint.
    switch (state) {
    case 1:
        m_color = buttonFace();
        m_hotTrackColor = buttonFace();
        m_fontColor = Qt::black;
        break;
    case 2:
        m_color = activeCaption();
        m_hotTrackColor = activeCaption();
        m_fontColor = QColor(166, 202, 240);
        break;
    case 3:
        m_color = QColor(0, 128, 0);
        break;
    case 4:
        m_color = QColor(255, 0, 0);
        break;
    default:
        return;
    }
    update();
}

void TCnBitBtn::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor face = m_color;
    if (isDown())
        face = face.darker(115);
    else if (underMouse() && isEnabled())
        face = m_hotTrackColor.isValid() ? m_hotTrackColor : face.lighter(108);
    // The half-pixel inset places the 1-pixel lines on pixel centres, so antialiasing keeps them
    // sharp.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 3, 3);
    painter.fillPath(path, face);
    if (m_style == bsNormal) {
        painter.setPen(QPen(face.lighter(140), 1));
        // A lighter top line and a darker bottom line, each 2 pixels short of the corners, give
        // the raised edge.
        painter.drawLine(box.topLeft() + QPointF(2, 0), box.topRight() - QPointF(2, 0));
        painter.setPen(QPen(face.darker(150), 1));
        painter.drawLine(box.bottomLeft() + QPointF(2, 0), box.bottomRight() - QPointF(2, 0));
    }
    if (m_flatBorder) {
        painter.setPen(QPen(QColor(0x10, 0x10, 0x10), 1.5));
        painter.drawPath(path);
    }
    // A disabled button ignores the caption colour and draws grey text.
    painter.setPen(isEnabled() ? m_fontColor : QColor(0x80, 0x80, 0x80));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

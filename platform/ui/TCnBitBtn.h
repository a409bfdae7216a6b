#pragma once

#include <QAbstractButton>
#include <QColor>

// The numbered question button: a flat, round-cornered button with a face colour, an optional hover
// colour and a caption colour; a flat border marks the current question.
class TCnBitBtn : public QAbstractButton {
    Q_OBJECT

public:
    // bsNormal draws a raised edge; bsFlat draws the face alone.
    enum ModernBtnStyle { bsNormal, bsFlat };

    explicit TCnBitBtn(QWidget *parent = nullptr);

    void setModernBtnStyle(ModernBtnStyle style);
    ModernBtnStyle modernBtnStyle() const { return m_style; }

    // The system colours the button states use.
    static QColor buttonFace();
    static QColor activeCaption();

    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    // An invalid colour means no hover colour.
    void setHotTrackColor(const QColor &color);
    QColor hotTrackColor() const { return m_hotTrackColor; }
    void setFontColor(const QColor &color);
    QColor fontColor() const { return m_fontColor; }
    void setFlatBorder(bool flatBorder);
    bool flatBorder() const { return m_flatBorder; }

    // The colour states: 1 normal, 2 done, 3 set changed (green), 4 flagged (red). States 3 and 4 change the
    // face alone; any other value changes nothing.
    void setButtonState(int state);

    QSize sizeHint() const override { return {29, 28}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    QColor m_hotTrackColor;
    QColor m_fontColor;
    bool m_flatBorder = false;
    ModernBtnStyle m_style = bsNormal;
};

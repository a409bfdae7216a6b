#pragma once

#include <QAbstractButton>
#include <QPixmap>

// A picture button drawn from a strip of four pictures of equal width side by side: normal, pointed at,
// pressed, disabled. Its label is part of the pictures. clicked() comes from a left click; mouseUp() from
// the release of any button over it.
class TBitmapButton : public QAbstractButton {
    Q_OBJECT

public:
    enum State { Normal = 0, Hot = 1, Down = 2, Disabled = 3 };

    explicit TBitmapButton(QWidget *parent = nullptr);

    void setBitmap(const QPixmap &strip);
    const QPixmap &bitmap() const { return m_strip; }
    // The picture of one state, cut from the strip.
    QPixmap picture(State state) const;
    State state() const;

    QSize sizeHint() const override;

signals:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QPixmap m_strip;
    bool m_hot = false;
};

#pragma once

#include <QColor>
#include <QWidget>

// A flat panel filled with its colour, or transparent (it draws nothing and the widgets below show
// through); it reports its mouse presses and releases.
class TCnPanel : public QWidget {
    Q_OBJECT

public:
    explicit TCnPanel(QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    void setTransparent(bool transparent);
    bool isTransparent() const { return m_transparent; }

signals:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QColor m_color;
    bool m_transparent = false;
};

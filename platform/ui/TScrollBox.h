#pragma once

#include <QWidget>

class QScrollBar;

// A box whose children scroll: they are placed in the box's own coordinates, and when they reach below its
// lower edge a vertical scroll bar at the right edge (and the mouse wheel) moves them up and down. There is
// no horizontal scrolling.
class TScrollBox : public QWidget {
    Q_OBJECT

public:
    static constexpr int ScrollBarWidth = 12;

    explicit TScrollBox(QWidget *parent = nullptr);

    QScrollBar *verticalScrollBar() const { return m_bar; }
    // How far the children are moved up, in pixels.
    int scrollOffset() const { return m_offset; }
    void scrollTo(int offset);
    // The lowest edge of the children at offset 0.
    int contentHeight() const;
    // Brings a child fully into view.
    void ensureVisible(QWidget *child);
    // Called by itself after children come, go, move or resize; public for callers that need it at once.
    void updateScrollRange();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void queueUpdate();

    QScrollBar *m_bar = nullptr;
    int m_offset = 0;
    bool m_updateQueued = false;
    bool m_moving = false;
};

#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QRect>

// The full-screen windows (login, score) carry a picture of fixed size, centred, on screens of any size. The
// picture holds only its foreground; the window paints the ground under it across the whole screen, so
// that no edge of the picture shows. `picture` is where the picture stands in the window.
namespace qv::artwork {

namespace backdrop {

// Soft light circles, placed relative to the area they decorate so that they run off its edges.
inline void decorate(QPainter &p, const QRectF &r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const struct {
        qreal x, y, radius;
        int alpha;
    } circles[] = {{0.06, 0.12, 0.22, 14},
                   {0.95, 0.05, 0.30, 12},
                   {0.88, 0.92, 0.26, 10},
                   {0.12, 0.95, 0.18, 12},
                   {0.50, -0.35, 0.55, 10}};
    for (const auto &c : circles) {
        p.setBrush(QColor(255, 255, 255, c.alpha));
        const qreal radius = c.radius * r.width();
        p.drawEllipse(QPointF(r.left() + c.x * r.width(), r.top() + c.y * r.height()), radius, radius);
    }
    p.restore();
}

} // namespace backdrop

// Login: blue from top to bottom, and a darker band from 14 pixels above the progress bar down to the
// screen's bottom.
inline constexpr int LoginBandAboveBar = 14;

inline void paintLoginBackdrop(QPainter &p, const QRect &window, const QRect &progressBar) {
    QLinearGradient g(window.topLeft(), window.bottomLeft());
    g.setColorAt(0, QColor(0x2E, 0x80, 0xD8));
    g.setColorAt(1, QColor(0x0F, 0x3F, 0x84));
    p.fillRect(window, g);
    backdrop::decorate(p, window);
    const int band = progressBar.top() - LoginBandAboveBar;
    p.fillRect(QRect(window.left(), band, window.width(), window.bottom() - band + 1), QColor(0, 0, 0, 45));
    p.fillRect(QRect(window.left(), band, window.width(), 1), QColor(255, 255, 255, 40));
}

// Score: a pale page under a blue banner that ends with an orange line at the picture's line 96.
inline constexpr int ScoreBannerBottom = 96;

inline void paintScoreBackdrop(QPainter &p, const QRect &window, const QRect &picture) {
    QLinearGradient g(window.topLeft(), window.bottomLeft());
    g.setColorAt(0, QColor(0xF3, 0xF7, 0xFC));
    g.setColorAt(1, QColor(0xD2, 0xE1, 0xF2));
    p.fillRect(window, g);
    const int bottom = picture.top() + ScoreBannerBottom;
    if (bottom <= window.top())
        return;
    const QRect banner(window.left(), window.top(), window.width(), bottom - window.top());
    QLinearGradient bg(banner.topLeft(), banner.bottomLeft());
    bg.setColorAt(0, QColor(0x2F, 0x7A, 0xCC));
    bg.setColorAt(1, QColor(0x1B, 0x5A, 0xA6));
    p.fillRect(banner, bg);
    backdrop::decorate(p, banner);
    p.fillRect(QRect(window.left(), bottom, window.width(), 3), QColor(0xE8, 0x80, 0x2A));
}

} // namespace qv::artwork

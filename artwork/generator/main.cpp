// Draws every picture the windows carry into PNG files and writes the resource file that lists them.
// Usage: quorvane_artwork <output folder> <CJK font file>

#include "artwork/Artwork.h"
#include "artwork/Backdrop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace {

// Holds the family name of the font that main loads from its second argument. It is empty until
// main sets it, and font() reads it, so no painter may run before the font is loaded.
QString g_family;

// The palette every picture shares.
namespace colour {
// These colours match the ones Backdrop.h paints under the full-screen pictures. BlueLight to Blue
// is the score banner's gradient, Orange is its closing line, and BlueDeep ends the login
// gradient, so the drawn foregrounds blend with the window's ground.
const QColor Blue(0x1B, 0x5A, 0xA6);
const QColor BlueLight(0x2F, 0x7A, 0xCC);
const QColor BlueDeep(0x0F, 0x3F, 0x84);
const QColor Orange(0xE8, 0x80, 0x2A);
const QColor Ink(0x2B, 0x3A, 0x4A);
const QColor InkSoft(0x5A, 0x66, 0x75);
const QColor Hint(0x7A, 0x86, 0x94);
const QColor Line(0xC8, 0xD6, 0xE6);
const QColor Paper(0xF7, 0xFA, 0xFD);
} // namespace colour

// The pixel size is rounded to a whole number, so 13.6 becomes 14. The shrink loops in drawButton
// and words then step this integer size down one pixel at a time.
QFont font(qreal pixels, bool bold = false) {
    QFont f(g_family);
    f.setPixelSize(qRound(pixels));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// Every picture starts fully transparent, and anything left unpainted stays see-through. The login
// and score pictures depend on this so the window's backdrop shows around their cards.
QImage canvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Each painter calls this before drawing. Without these hints, rounded edges, text and scaled
// shapes come out jagged.
void prepare(QPainter &p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

QPainterPath rounded(const QRectF &r, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// Text is centred in the rectangle unless the caller passes other alignment flags.
void text(QPainter &p, const QRectF &r, const QString &s, const QFont &f, const QColor &c,
          int flags = Qt::AlignCenter) {
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, flags, s);
}

// A soft shadow under a card.
void shadow(QPainter &p, const QRectF &r, qreal radius, int spread) {
    // Draws `spread` stacked rounded layers. Each layer grows by i pixels on every side and sits 2
    // pixels lower, so the shadow falls below the card. With spread 8, each layer has alpha 24/8 =
    // 3. Where all 8 layers overlap near the card, the alpha builds to about 24, and it thins
    // toward the outer edge.
    p.save();
    p.setPen(Qt::NoPen);
    for (int i = spread; i > 0; --i) {
        p.setBrush(QColor(0x0F, 0x3F, 0x84, 24 / spread));
        p.drawPath(rounded(r.adjusted(-i, -i + 2, i, i + 2), radius + i));
    }
    p.restore();
}

// ---- buttons ------------------------------------------------------------------------------------------

enum class Style { Primary, Secondary, Accent, Close, Flat };
// The numeric values 0 to 3 are the order of states in a strip: strip() draws state s at x = width
// * s. Reordering them changes the strip layout that Artwork.h describes.
enum ButtonState { Normal, Hot, Down, Disabled };

// Holds the body's gradient from top to bottom, the border colour and the label colour. If `top`
// is transparent, drawButton skips the body and border entirely.
struct Face {
    QColor top, bottom, border, label;
    int gloss; // alpha of the light over the upper half
};

// The Close test has to come before the generic Disabled test. Otherwise a disabled close button
// would get the grey body that every other style uses when disabled. The final `{}` is reached
// only for a Style value outside the five cases.
Face face(Style style, ButtonState state) {
    if (style == Style::Close && state == Disabled)
        return {Qt::transparent, Qt::transparent, Qt::transparent, QColor(255, 255, 255, 110), 0};
    if (state == Disabled)
        return {QColor(0xE6, 0xE9, 0xED), QColor(0xCC, 0xD1, 0xD8), QColor(0xA9, 0xB0, 0xBA),
                QColor(0x8A, 0x92, 0x9C), 40};
    switch (style) {
    case Style::Primary:
        if (state == Hot)
            return {QColor(0x6C, 0xB4, 0xF4), QColor(0x2F, 0x7D, 0xD0), QColor(0x1E, 0x5E, 0xAE), Qt::white,
                    70};
        if (state == Down)
            return {QColor(0x1A, 0x55, 0x9F), QColor(0x2C, 0x6E, 0xC2), QColor(0x13, 0x45, 0x85), Qt::white,
                    15};
        return {QColor(0x4F, 0x9E, 0xEA), QColor(0x1E, 0x63, 0xB8), QColor(0x17, 0x51, 0x9A), Qt::white, 60};
    case Style::Accent:
        if (state == Hot)
            return {QColor(0xFF, 0xB8, 0x6A), QColor(0xE5, 0x7C, 0x26), QColor(0xB8, 0x5C, 0x14), Qt::white,
                    70};
        if (state == Down)
            return {QColor(0xC4, 0x63, 0x15), QColor(0xDE, 0x7A, 0x2A), QColor(0x9E, 0x4D, 0x0E), Qt::white,
                    15};
        return {QColor(0xF8, 0xA4, 0x52), QColor(0xD8, 0x6C, 0x1A), QColor(0xB0, 0x57, 0x12), Qt::white, 60};
    case Style::Secondary:
        if (state == Hot)
            return {Qt::white, QColor(0xE6, 0xEF, 0xF9), QColor(0x5E, 0x8F, 0xC8), colour::Blue, 80};
        if (state == Down)
            return {QColor(0xD0, 0xD8, 0xE2), QColor(0xEC, 0xF0, 0xF5), QColor(0x7E, 0x8E, 0xA2), colour::Ink,
                    10};
        return {QColor(0xFD, 0xFD, 0xFE), QColor(0xDA, 0xE1, 0xE9), QColor(0x98, 0xA6, 0xB7), colour::Ink,
                70};
    case Style::Flat:
        if (state == Hot)
            return {QColor(0x45, 0x8F, 0xDE), QColor(0x45, 0x8F, 0xDE), QColor(0x45, 0x8F, 0xDE), Qt::white,
                    0};
        if (state == Down)
            return {QColor(0x1F, 0x5F, 0xAF), QColor(0x1F, 0x5F, 0xAF), QColor(0x1F, 0x5F, 0xAF), Qt::white,
                    0};
        return {colour::BlueLight, colour::BlueLight, colour::BlueLight, Qt::white, 0};
    case Style::Close:
        if (state == Hot)
            return {QColor(0xF0, 0x5A, 0x4E), QColor(0xD2, 0x3A, 0x2E), QColor(0xB0, 0x2A, 0x20), Qt::white,
                    40};
        if (state == Down)
            return {QColor(0xB0, 0x2A, 0x20), QColor(0xC8, 0x34, 0x28), QColor(0x90, 0x20, 0x18), Qt::white,
                    0};
        // A Close button in its normal state has no body, so only its white cross is drawn over
        // whatever lies beneath.
        return {Qt::transparent, Qt::transparent, Qt::transparent, Qt::white, 0};
    }
    return {};
}

// Picks the label size from the button's height. For example, heights 23 and 24 give 12, 25 gives
// 13, 31 and 32 give 14, 36 gives 16, and 45 gives 18.
qreal labelPixels(int height) {
    if (height <= 24)
        return 12;
    if (height <= 26)
        return 13;
    if (height <= 32)
        return 14;
    if (height <= 36)
        return 16;
    return 18;
}

// Each arm reaches 0.2 of the shorter side from the centre. For the 23×24 close button, the area
// is 22×23, so d = 4.4 and the cross spans 8.8 pixels in each direction.
void drawCross(QPainter &p, const QRectF &r, const QColor &c) {
    const QPointF m = r.center();
    const qreal d = qMin(r.width(), r.height()) * 0.2;
    p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(m + QPointF(-d, -d), m + QPointF(d, d));
    p.drawLine(m + QPointF(-d, d), m + QPointF(d, -d));
}

void drawButton(QPainter &p, const QRect &frame, Style style, ButtonState state, const QString &label) {
    const Face f = face(style, state);
    // The half-pixel inset puts the 1-pixel border on pixel centres, so the outline stays sharp
    // instead of blurring across two pixels.
    const QRectF r = QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5);
    // Flat buttons get a fixed 2-pixel corner radius. Other styles use a fifth of the height,
    // capped at 6: a height of 23 gives 4.6, and a height of 45 gives 6.
    const qreal radius = style == Style::Flat ? 2.0 : qMin(6.0, frame.height() / 5.0);
    const QPainterPath body = rounded(r, radius);
    // The body is drawn only when the face has an opaque top colour. This skips the body for the
    // normal and disabled Close faces.
    const bool filled = f.top.alpha() > 0;

    if (filled) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, f.top);
        g.setColorAt(1, f.bottom);
        p.fillPath(body, g);
        // The gloss is clipped to the body so it cannot spill past the rounded corners. It fades
        // from alpha `gloss` to gloss/4 over the upper half. save/restore removes the clip before
        // the inner highlight and the border are stroked.
        if (f.gloss > 0) {
            p.save();
            p.setClipPath(body);
            QLinearGradient light(r.topLeft(), QPointF(r.left(), r.center().y()));
            light.setColorAt(0, QColor(255, 255, 255, f.gloss));
            light.setColorAt(1, QColor(255, 255, 255, f.gloss / 4));
            p.fillRect(QRectF(r.left(), r.top(), r.width(), r.height() / 2), light);
            p.restore();
            p.setPen(QPen(QColor(255, 255, 255, 70), 1));
            p.setBrush(Qt::NoBrush);
            p.drawPath(rounded(r.adjusted(1, 1, -1, -1), qMax(0.0, radius - 1)));
        }
        // The border is drawn last so it covers the edges of the gradient and the gloss.
        p.setPen(QPen(f.border, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(body);
    }

    // In the pressed state, the label or cross moves 1 pixel down to look pushed in.
    const qreal shift = state == Down ? 1 : 0;
    const QRectF area = r.translated(0, shift);
    if (style == Style::Close) {
        // The dark copy 1 pixel lower gives the cross a shadow in the normal and disabled states.
        // The red hot and pressed faces show the cross without a shadow.
        if (state != Hot && state != Down)
            drawCross(p, area.translated(0, 1), QColor(0, 0, 0, 60));
        drawCross(p, area, f.label);
        return;
    }

    // Labels are bold in every style except Flat. The size drops one pixel at a time until the
    // label fits the width minus 6 pixels (3 on each side), but never below 9. A 60-wide button
    // must fit its label in 54 pixels.
    QFont lf = font(labelPixels(frame.height()), style != Style::Flat);
    while (QFontMetricsF(lf).horizontalAdvance(label) > frame.width() - 6 && lf.pixelSize() > 9)
        lf.setPixelSize(lf.pixelSize() - 1);
    // White labels get a dark copy 1 pixel below them, and dark labels get a light copy, which
    // gives an embossed look. Disabled buttons get neither, so they look flat.
    const bool lightLabel = f.label.lightness() > 200;
    if (lightLabel && state != Disabled)
        text(p, area.translated(0, 1), label, lf, QColor(0, 0, 0, 70));
    else if (!lightLabel && state != Disabled)
        text(p, area.translated(0, 1), label, lf, QColor(255, 255, 255, 150));
    text(p, area, label, lf, f.label);
}

// Always draws four states side by side, even when the Picture says otherwise. main's size check
// therefore rejects a button painter assigned to a picture whose `states` is not 4.
QImage strip(const qv::artwork::Picture &pic, Style style, const QString &label) {
    QImage image = canvas(pic.width * 4, pic.height);
    QPainter p(&image);
    prepare(p);
    for (int s = Normal; s <= Disabled; ++s)
        drawButton(p, QRect(pic.width * s, 0, pic.width, pic.height), style, static_cast<ButtonState>(s),
                   label);
    return image;
}

// ---- single pictures -------------------------------------------------------------------------------------

QImage words(const qv::artwork::Picture &pic, const QString &s, qreal pixels, const QColor &c, bool bold) {
    // Draws one line of text, left-aligned and vertically centred, filling the picture. The size
    // shrinks one pixel at a time until the text fits the width, stopping at 8.
    QImage image = canvas(pic.width, pic.height);
    QPainter p(&image);
    prepare(p);
    QFont f = font(pixels, bold);
    while (QFontMetricsF(f).horizontalAdvance(s) > pic.width && f.pixelSize() > 8)
        f.setPixelSize(f.pixelSize() - 1);
    text(p, QRectF(0, 0, pic.width, pic.height), s, f, c, Qt::AlignLeft | Qt::AlignVCenter);
    return image;
}

// A white line along the top and a dark line along the bottom give the band a bevel. The title
// sits 12 pixels in from the left, with a dark copy 1 pixel below it.
void titleBand(QPainter &p, const QRectF &band, const QString &title, qreal pixels) {
    QLinearGradient g(band.topLeft(), band.bottomLeft());
    g.setColorAt(0, colour::BlueLight);
    g.setColorAt(1, colour::Blue);
    p.fillRect(band, g);
    p.fillRect(QRectF(band.left(), band.top(), band.width(), 1), QColor(255, 255, 255, 60));
    p.fillRect(QRectF(band.left(), band.bottom() - 1, band.width(), 1), QColor(0, 0, 0, 50));
    const QRectF textArea = band.adjusted(12, 0, 0, 0);
    text(p, textArea.translated(0, 1), title, font(pixels, true), QColor(0, 0, 0, 70),
         Qt::AlignLeft | Qt::AlignVCenter);
    text(p, textArea, title, font(pixels, true), Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
}

void dialogBody(QPainter &p, const QRectF &r) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, QColor(0xEA, 0xF0, 0xF7));
    p.fillRect(r, g);
}

// The half-pixel offset keeps the 1-pixel blue frame exactly on the image's outermost pixels.
void frameBorder(QPainter &p, int width, int height) {
    p.setPen(QPen(colour::Blue, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, width - 1, height - 1));
}

// A section heading: a small bar, the text and a line to the right edge.
void heading(QPainter &p, qreal y, const QString &s, qreal right) {
    // `y` is the heading's centre line. The orange bar is 16 tall and the text box 24 tall, both
    // centred on y. The rule starts 10 pixels after the measured text and runs to `right`.
    p.fillRect(QRectF(22, y - 8, 4, 16), colour::Orange);
    const QFont f = font(15, true);
    text(p, QRectF(32, y - 12, 200, 24), s, f, colour::Blue, Qt::AlignLeft | Qt::AlignVCenter);
    const qreal end = 32 + QFontMetricsF(f).horizontalAdvance(s) + 10;
    p.fillRect(QRectF(end, y, right - end, 1), colour::Line);
}

// The label is right-aligned in a 300-wide box, so its last character ends at x = `right`,
// whatever its length.
void rowLabel(QPainter &p, qreal right, qreal top, qreal bottom, const QString &s) {
    text(p, QRectF(right - 300, top, 300, bottom - top), s, font(13), colour::Ink,
         Qt::AlignRight | Qt::AlignVCenter);
}

void sectionBox(QPainter &p, const QRectF &r) {
    p.setPen(QPen(QColor(0xDB, 0xE4, 0xEE), 1));
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawPath(rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), 6));
}

// All coordinates are absolute pixels in the picture. The section boxes use w so they keep a
// 16-pixel margin on both sides, and the heading rules stop 18 pixels from the right edge.
QImage settingBackground(const qv::artwork::Picture &pic) {
    QImage image = canvas(pic.width, pic.height);
    QPainter p(&image);
    prepare(p);
    const qreal w = pic.width;
    dialogBody(p, QRectF(0, 0, w, pic.height));
    titleBand(p, QRectF(0, 0, w, 26), QStringLiteral("软件设置"), 14);

    heading(p, 70, QStringLiteral("错题设置"), w - 18);
    sectionBox(p, QRectF(16, 86, w - 32, 80));
    rowLabel(p, 332, 99, 120, QStringLiteral("错题复习移除题目方式："));
    rowLabel(p, 332, 135, 158, QStringLiteral("清空错题复习中所有试题："));

    heading(p, 184, QStringLiteral("收藏设置"), w - 18);
    sectionBox(p, QRectF(16, 198, w - 32, 46));
    rowLabel(p, 332, 209, 232, QStringLiteral("清空收藏夹中所有试题："));

    heading(p, 262, QStringLiteral("考场设置"), w - 18);
    sectionBox(p, QRectF(16, 277, w - 32, 44));
    rowLabel(p, 332, 288, 309, QStringLiteral("考场显示方式："));

    heading(p, 340, QStringLiteral("软件升级"), w - 18);
    sectionBox(p, QRectF(16, 356, w - 32, 72));
    // The two version rows end at x = 140, not 332 like the rows above, so their labels sit near
    // the left of the box.
    rowLabel(p, 140, 369, 386, QStringLiteral("当前版本："));
    rowLabel(p, 140, 397, 417, QStringLiteral("最新版本："));

    // The border is drawn last so it lies over the title band's edges and the separator's ends.
    p.fillRect(QRectF(16, 442, w - 32, 1), colour::Line);
    frameBorder(p, pic.width, pic.height);
    return image;
}

QImage confirmPicture(const qv::artwork::Picture &pic, const QString &question) {
    QImage image = canvas(pic.width, pic.height);
    QPainter p(&image);
    prepare(p);
    dialogBody(p, QRectF(0, 0, pic.width, pic.height));
    titleBand(p, QRectF(0, 0, pic.width, 28), QStringLiteral("温馨提示"), 14);

    // The badge is centred at (52, 72) with radius 18. The gradient's centre is shifted 5 pixels
    // left and 6 up, so the badge looks lit from the upper left.
    const QPointF c(52, 72);
    QRadialGradient g(c + QPointF(-5, -6), 24);
    g.setColorAt(0, QColor(0xFF, 0xC0, 0x78));
    g.setColorAt(1, colour::Orange);
    p.setPen(QPen(QColor(0xB0, 0x57, 0x12), 1));
    p.setBrush(g);
    p.drawEllipse(c, 18, 18);
    text(p, QRectF(c.x() - 18, c.y() - 18, 36, 36), QStringLiteral("?"), font(24, true), Qt::white);

    // The question starts at x = 86, to the right of the badge, and leaves a 14-pixel margin at
    // the right edge. The line at y = 104 separates it from the area below.
    text(p, QRectF(86, 52, pic.width - 100, 40), question, font(17), colour::Ink,
         Qt::AlignLeft | Qt::AlignVCenter);
    p.fillRect(QRectF(16, 104, pic.width - 32, 1), colour::Line);
    frameBorder(p, pic.width, pic.height);
    return image;
}

QImage loginBackground(const qv::artwork::Picture &pic) {
    // Foreground only: the window paints the ground under it (Backdrop.h).
    QImage image = canvas(pic.width, pic.height);
    QPainter p(&image);
    prepare(p);

    // For the 1096-wide picture, cx is 548. Both orange rules are centred on it.
    const qreal cx = pic.width / 2.0;
    // The title is drawn twice: a faint dark copy 2 pixels lower, then the white text on top.
    text(p, QRectF(0, 122, pic.width, 56).translated(0, 2),
         QStringLiteral("全国专业技术人员计算机应用能力考试"), font(40, true), QColor(0, 0, 0, 60));
    text(p, QRectF(0, 122, pic.width, 56), QStringLiteral("全国专业技术人员计算机应用能力考试"),
         font(40, true), Qt::white);
    text(p, QRectF(0, 190, pic.width, 34), QStringLiteral("模 拟 考 试 系 统"), font(24),
         QColor(255, 255, 255, 225));
    p.fillRect(QRectF(cx - 40, 238, 80, 3), colour::Orange);

    // The card is 460 wide at x = 318, and (1096 − 460) / 2 = 318, so it is centred. It runs from
    // y = 290 to 600, which encloses the entries at 405 and 442 and the buttons at 513 that
    // Artwork.h lists.
    const QRectF card(318, 290, 460, 310);
    shadow(p, card, 12, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(rounded(card, 12));
    text(p, QRectF(card.left(), 316, card.width(), 40), QStringLiteral("考生登录"), font(26, true),
         colour::Blue);
    p.fillRect(QRectF(cx - 30, 362, 60, 3), colour::Orange);

    const QFont lf = font(19);
    // Both labels end at x = 462, 8 pixels before the entries at x = 470. The label rows are 29
    // tall starting at the entries' y.
    text(p, QRectF(300, 405, 162, 29), QStringLiteral("座位号："), lf, colour::Ink,
         Qt::AlignRight | Qt::AlignVCenter);
    text(p, QRectF(300, 442, 162, 29), QStringLiteral("身份证号："), lf, colour::Ink,
         Qt::AlignRight | Qt::AlignVCenter);
    text(p, QRectF(card.left(), 560, card.width(), 24),
         QStringLiteral("请核对座位号与身份证号，然后点击“登录”进入考试"), font(14), colour::Hint);

    return image;
}

QImage scoreBackground(const qv::artwork::Picture &pic) {
    // Foreground only: the window paints the page and the banner under it (Backdrop.h).
    QImage image = canvas(pic.width, pic.height);
    QPainter p(&image);
    prepare(p);

    // The banner's height equals ScoreBannerBottom. The title is therefore centred in the blue
    // band that paintScoreBackdrop draws above its orange line.
    const QRectF banner(0, 0, pic.width, qv::artwork::ScoreBannerBottom);
    text(p, banner.translated(0, 2), QStringLiteral("模拟考试成绩"), font(34, true), QColor(0, 0, 0, 60));
    text(p, banner, QStringLiteral("模拟考试成绩"), font(34, true), Qt::white);

    // The card is 727 wide at x = 150, and (1027 − 727) / 2 = 150, so it is centred in the
    // picture.
    const QRectF card(150, 130, 727, 580);
    shadow(p, card, 14, 8);
    p.setPen(QPen(QColor(0xD5, 0xE0, 0xEC), 1));
    p.setBrush(Qt::white);
    p.drawPath(rounded(card, 14));

    text(p, QRectF(card.left(), 168, card.width(), 44), QStringLiteral("本次模拟考试已经结束"),
         font(30, true), colour::Blue);
    text(p, QRectF(card.left(), 232, card.width(), 30), QStringLiteral("感谢您参加本次模拟考试！"), font(19),
         colour::Ink);
    text(p, QRectF(card.left(), 278, card.width(), 26),
         QStringLiteral("点击“返回考试”可继续作答并再次交卷，点击“退出考试”返回主界面。"), font(15),
         colour::InkSoft);
    p.fillRect(QRectF(200, 330, 627, 1), colour::Line);

    p.setPen(QPen(QColor(0xD5, 0xE0, 0xEC), 1));
    p.setBrush(colour::Paper);
    // The .5 offsets put the 1-pixel border on pixel centres. The next box keeps the same pen and
    // brush because they stay set on the painter.
    p.drawPath(rounded(QRectF(352.5, 412.5, 260, 44), 8));

    p.drawPath(rounded(QRectF(336.5, 474.5, 368, 174), 8));
    text(p, QRectF(200, 474, 126, 24), QStringLiteral("答题卡"), font(15, true), colour::Blue,
         Qt::AlignRight | Qt::AlignVCenter);
    const struct {
        QColor colour;
        const char16_t *name;
        qreal x;
    } legend[] = {{QColor(0x1F, 0x4E, 0x9A), u"得分", 340}, {QColor(255, 0, 0), u"未得分", 420}};
    for (const auto &item : legend) {
        p.setPen(Qt::NoPen);
        p.setBrush(item.colour);
        p.drawPath(rounded(QRectF(item.x, 661, 14, 14), 3));
        text(p, QRectF(item.x + 20, 656, 70, 24), QString::fromUtf16(item.name), font(13), colour::InkSoft,
             Qt::AlignLeft | Qt::AlignVCenter);
    }
    return image;
}

QImage candidateInfo(const qv::artwork::Picture &pic) {
    QImage image = canvas(pic.width, pic.height);
    QPainter p(&image);
    prepare(p);
    const QRectF r(0.5, 0.5, pic.width - 1, pic.height - 1);
    p.setPen(QPen(QColor(0x9D, 0xB7, 0xD5), 1));
    p.setBrush(Qt::white);
    p.drawPath(rounded(r, 6));
    p.save();
    // The header fill is clipped to the rounded outline so the two top corners stay round.
    p.setClipPath(rounded(r, 6));
    p.fillRect(QRectF(0, 0, pic.width, 24), QColor(0xE3, 0xEE, 0xF9));
    p.fillRect(QRectF(0, 24, pic.width, 1), QColor(0xC6, 0xD8, 0xEC));
    p.restore();
    text(p, QRectF(12, 0, 200, 24), QStringLiteral("考生信息"), font(13, true), colour::Blue,
         Qt::AlignLeft | Qt::AlignVCenter);
    const char16_t *rows[][2] = {{u"姓　　名：", u"模拟考生"},
                                 {u"座 位 号：", u"01"},
                                 {u"考试时长：", u"50 分钟"},
                                 {u"交卷方式：", u"点击“结束考试”"}};
    // The four rows start at y = 30, 52, 74 and 96. Each is 20 tall, so the last ends at 116,
    // within the 127-pixel height.
    qreal y = 30;
    for (const auto &row : rows) {
        text(p, QRectF(14, y, 80, 20), QString::fromUtf16(row[0]), font(12), colour::InkSoft,
             Qt::AlignLeft | Qt::AlignVCenter);
        text(p, QRectF(88, y, pic.width - 96, 20), QString::fromUtf16(row[1]), font(12), colour::Ink,
             Qt::AlignLeft | Qt::AlignVCenter);
        y += 22;
    }
    return image;
}

QImage questionNumberFrame(const qv::artwork::Picture &pic) {
    QImage image = canvas(pic.width, pic.height);
    QPainter p(&image);
    prepare(p);
    const QRectF r(0.5, 0.5, pic.width - 1, pic.height - 1);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, colour::BlueLight);
    g.setColorAt(1, colour::BlueDeep);
    p.setPen(QPen(QColor(0x7F, 0xB2, 0xE8), 1));
    p.setBrush(g);
    // A radius of 7.5 is half of the 15-pixel inner height, which makes both ends fully round. The
    // two characters sit in 14-wide boxes at each end, leaving the middle 30 pixels (x = 17 to 47)
    // for the number.
    p.drawPath(rounded(r, 7.5));
    const QFont f = font(12, true);
    text(p, QRectF(3, 0, 14, pic.height), QStringLiteral("第"), f, Qt::white);
    text(p, QRectF(pic.width - 17, 0, 14, pic.height), QStringLiteral("题"), f, Qt::white);
    return image;
}

// ---- the table -----------------------------------------------------------------------------------------

using Painter = std::function<QImage(const qv::artwork::Picture &)>;

// The label is converted once and captured by value. The returned Painter can therefore run after
// the char16_t literal's call site has returned.
Painter button(Style style, const char16_t *label) {
    const QString s = QString::fromUtf16(label);
    return [style, s](const qv::artwork::Picture &pic) { return strip(pic, style, s); };
}

// The keys are std::string, so main's lookup by `pic.name` compares resource paths by content.
// Each entry of All needs a key here, or main stops with "no drawing". Keys that All does not list
// are never drawn.
std::map<std::string, Painter> painters() {
    namespace a = qv::artwork;
    const auto P = Style::Primary;
    const auto S = Style::Secondary;
    const auto A = Style::Accent;
    return {
        {a::Chapter::prevBtn, button(P, u"上一题")},
        {a::Chapter::nextBtn, button(P, u"下一题")},
        {a::Chapter::showBtn, button(P, u"手把手教学")},
        {a::Chapter::playBtn, button(P, u"全程演示")},
        {a::Chapter::redoBtn, button(P, u"重做")},
        {a::Chapter::collBtn, button(P, u"收藏")},
        {a::Chapter::removeCollBtn, button(P, u"移出")},
        {a::Chapter::backBtn, button(S, u"返回")},
        {a::Chapter::Image3, questionNumberFrame},
        {a::ChapterB::prevBtn, button(P, u"上一题")},
        {a::ChapterB::nextBtn, button(P, u"下一题")},
        {a::ChapterB::redoBtn, button(P, u"重做本题")},
        {a::ChapterB::collBtn, button(P, u"收藏")},
        {a::ChapterB::removeCollBtn, button(P, u"移出")},
        {a::ChapterB::choBtn, button(P, u"选题")},
        {a::ChapterB::BitmapButton11, button(S, u"返回")},
        {a::ChapterB::backBtn, button(S, u"返回")},
        {a::ChapterB::showBtn, button(P, u"手把手教学")},
        {a::ChapterB::playBtn, button(P, u"全程演示")},
        {a::ChapterB::pickerUpBtn, button(S, u"上页")},
        {a::ChapterB::pickerDownBtn, button(S, u"下页")},
        {a::ExamineB::prevBtn, button(P, u"上一题")},
        {a::ExamineB::nextBtn, button(P, u"下一题")},
        {a::ExamineB::redoBtn, button(P, u"重做本题")},
        {a::ExamineB::markBtn, button(P, u"标识本题")},
        {a::ExamineB::choBtn, button(P, u"选题")},
        {a::ExamineB::endBtn, button(A, u"结束考试")},
        {a::ExamineB::infBtn, button(P, u"考生信息")},
        {a::ExamineB::showBtn, button(P, u"显示答案")},
        {a::ExamineB::BitmapButton10, button(S, u"返回")},
        {a::ExamineB::BitmapButton11, button(S, u"返回")},
        {a::ExamineB::immBtn, button(Style::Flat, u"CH")},
        {a::ExamineB::Image4,
         [](const a::Picture &pic) { return words(pic, QStringLiteral("剩余"), 12, colour::Ink, false); }},
        {a::ExamineB::Image3,
         [](const a::Picture &pic) {
             return words(pic, QStringLiteral("考生姓名"), 12, colour::Ink, false);
         }},
        {a::ExamineB::infoImage1, candidateInfo},
        {a::login::image1, loginBackground},
        {a::login::BitmapButton1, button(P, u"登录")},
        {a::login::BitmapButton2, button(S, u"退出")},
        {a::scoreCount::Image1, scoreBackground},
        {a::scoreCount::Image2,
         [](const a::Picture &pic) { return words(pic, QStringLiteral("得分："), 22, colour::Blue, true); }},
        {a::scoreCount::BitmapButton1, button(P, u"返回考试")},
        {a::scoreCount::BitmapButton2, button(S, u"退出考试")},
        {a::setting::Image1, settingBackground},
        {a::setting::BitmapButton6, button(Style::Close, u"")},
        {a::setting::clearBitBtn, button(A, u"清 空")},
        {a::setting::updateBitBtn, button(P, u"马上升级")},
        {a::setting::saveBitBtn, button(P, u"保存设置")},
        {a::reRemWarn::Image1,
         [](const a::Picture &pic) { return confirmPicture(pic, QStringLiteral("是否清除错题列表。")); }},
        {a::reRemWarn::Image2,
         [](const a::Picture &pic) { return confirmPicture(pic, QStringLiteral("是否清除收藏题列表。")); }},
        {a::reRemWarn::BitmapButton2, button(A, u"清除")},
        {a::reRemWarn::BitmapButton3, button(S, u"不清除")},
    };
}

// Prints the message to stderr after the tool's name, then returns 1 so main can pass it straight
// back as the exit code.
int fail(const QString &message) {
    std::fprintf(stderr, "quorvane_artwork: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    // This must be set before QGuiApplication is constructed, so the tool can draw without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3)
        return fail(QStringLiteral("usage: quorvane_artwork <output folder> <CJK font file>"));
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    const QString fontFile = QString::fromLocal8Bit(argv[2]);

    // The family is stored in g_family before `painters()` or any drawing runs, because font()
    // depends on it. A file that loads but reports no family is treated as a failure.
    const int fontId = QFontDatabase::addApplicationFont(fontFile);
    if (fontId < 0 || QFontDatabase::applicationFontFamilies(fontId).isEmpty())
        return fail(QStringLiteral("cannot load the CJK font %1 (Debian package fonts-droid-fallback)")
                        .arg(fontFile));
    g_family = QFontDatabase::applicationFontFamilies(fontId).first();

    const std::map<std::string, Painter> table = painters();
    const QString prefix = QStringLiteral(":/artwork/");
    QString qrc;
    QTextStream out(&qrc);
    out << "<RCC>\n  <qresource prefix=\"/artwork\">\n";
    // The qrc lists files in the order of All. The first failure stops the run before artwork.qrc
    // is written, though PNGs already saved stay on disk.
    for (const qv::artwork::Picture &pic : qv::artwork::All) {
        const auto it = table.find(pic.name);
        if (it == table.end())
            return fail(QStringLiteral("no drawing for %1").arg(QLatin1String(pic.name)));
        const QImage image = it->second(pic);
        // The expected width is one state's width times the number of states. For example,
        // Chapter::prevBtn must be 86 × 4 = 344 by 32.
        if (image.size() != QSize(pic.width * pic.states, pic.height))
            return fail(QStringLiteral("%1 drawn at the wrong size").arg(QLatin1String(pic.name)));
        // Removing ":/artwork/" turns ":/artwork/Chapter/prevBtn.png" into "Chapter/prevBtn.png".
        // The file is saved under the output folder at that path and listed under prefix /artwork,
        // so its resource path is again the name in Artwork.h.
        const QString relative = QString::fromLatin1(pic.name).mid(prefix.size());
        const QString path = outDir + QLatin1Char('/') + relative;
        // mkpath creates the subfolder for each window's group, such as Chapter or login, before
        // the PNG is saved into it.
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !image.save(path, "PNG"))
            return fail(QStringLiteral("cannot write %1").arg(path));
        out << "    <file>" << relative << "</file>\n";
    }
    out << "  </qresource>\n</RCC>\n";
    out.flush();

    QFile file(outDir + QStringLiteral("/artwork.qrc"));
    // Truncate replaces any older artwork.qrc in full. A failed open or write is reported with the
    // file's path.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(qrc.toUtf8()) < 0)
        return fail(QStringLiteral("cannot write %1").arg(file.fileName()));
    return 0;
}

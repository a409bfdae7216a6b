/*
 * Paints the sample installation's pictures with QPainter: four window frames saved as JPG, a
 * splash and per-question cards saved as PNG. The constructor registers a CJK font file and throws
 * when no family comes back, because every text call builds its font from that family through
 * font(). writeFrames walks the FrameLayout table and paints, for each layout, a background, title
 * band, movie field, text panel, button box and tool strip at that layout's rectangles. Every
 * image goes through save, which throws qv::Error when writing fails.
 */
#include "tools/sample/SamplePictures.h"

#include "platform/Error.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <vector>

namespace qv::sample {

namespace {

// Absolute system path; the constructor throws if this file cannot be registered.
const char *const FontFile = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

const QColor Navy(0x16, 0x2f, 0x5a);
const QColor NavyDeep(0x0c, 0x1d, 0x3c);
const QColor Gold(0xd9, 0xa4, 0x41);
const QColor Ink(0x1b, 0x2a, 0x40);
const QColor PanelLine(0x7f, 0x95, 0xb3);

// Where the framed question window puts its parts, in the window's own pixels.
struct FrameLayout {
    // Written straight after dataFolder, so dataFolder must end with a separator.
    const char *fileName;
    QSize size;
    // The area the movie covers: 800x600 or 1024x768 here.
    QRect movie;
    QRect chapterTitle; // with the question number below it; empty in the compact layouts
    QRect memo;
    // The button box runs from buttonBoxLeft-3 to buttonBoxLeft+buttonBoxWidth+2, capped 4 px
    // inside the image's right edge, and down to buttonBoxBottom+2.
    int buttonBoxLeft;
    int buttonBoxWidth; // the wide box
    int buttonBoxBottom;
    std::array<QRect, 7> buttons; // prev, next, show, play, redo, collect/remove, back
};

// Button sizes: wide 86x32, narrow 60x32, back 60x31.
QRect wide(int left, int top) {
    return QRect(left, top, 86, 32);
}
QRect narrow(int left, int top) {
    return QRect(left, top, 60, 32);
}
QRect back(int left, int top) {
    return QRect(left, top, 60, 31);
}

// Two framed layouts with a chapter title and two compact ones with an empty title, one of each
// for each movie size.
std::vector<FrameLayout> frameLayouts() {
    return {
        {"lx_A.jpg",
         QSize(1000, 700),
         QRect(10, 91, 800, 600),
         QRect(548, 26, 450, 45),
         QRect(822, 142, 165, 237),
         822,
         180,
         573,
         {wide(817, 586), wide(909, 586), wide(817, 622), wide(909, 622), narrow(817, 659), narrow(876, 659),
          back(937, 659)}},
        {"lx2_A.jpg",
         QSize(991, 609),
         QRect(4, 4, 800, 600),
         QRect(),
         QRect(820, 57, 165, 237),
         814,
         179,
         488,
         {wide(811, 495), wide(901, 495), wide(811, 534), wide(901, 534), narrow(808, 573), narrow(869, 573),
          back(930, 573)}},
        {"lx_B.jpg",
         QSize(1250, 866),
         QRect(9, 90, 1024, 768),
         QRect(764, 26, 450, 44),
         QRect(1047, 142, 189, 355),
         1045,
         201,
         718,
         {wide(1046, 736), wide(1152, 736), wide(1046, 776), wide(1152, 776), narrow(1047, 817),
          narrow(1112, 817), back(1178, 817)}},
        {"lx2_B.jpg",
         QSize(1241, 776),
         QRect(4, 4, 1024, 768),
         QRect(),
         QRect(1039, 57, 189, 355),
         1041,
         201,
         630,
         {wide(1039, 645), wide(1145, 645), wide(1039, 685), wide(1145, 685), narrow(1040, 726),
          narrow(1105, 726), back(1171, 726)}},
    };
}

void roundedPanel(QPainter &p, const QRectF &rect, const QBrush &fill, const QColor &line, qreal radius) {
    p.save();
    p.setPen(QPen(line, 1));
    p.setBrush(fill);
    // The half-pixel inset puts the 1-px antialiased pen on pixel centres so the line stays sharp;
    // save and restore leave the caller's pen and brush as they were.
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.restore();
}

void save(const QImage &image, const QString &path, const char *format) {
    // Quality 92 only when the format is exactly "JPG"; -1 keeps Qt's default for other formats.
    if (!image.save(path, format, qstrcmp(format, "JPG") == 0 ? 92 : -1))
        throw qv::Error(QStringLiteral("Unable to write the picture %1").arg(path));
}

} // namespace

SamplePictures::SamplePictures() {
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(FontFile));
    // addApplicationFont returns -1 on failure, and value(0) gives an empty name for an empty
    // family list, so both cases reach the throw.
    m_family = id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
    if (m_family.isEmpty())
        throw qv::Error(
            QStringLiteral("The CJK font %1 cannot be loaded (Debian package fonts-droid-fallback)")
                .arg(QString::fromLatin1(FontFile)));
}

QFont SamplePictures::font(int pixels, bool bold) const {
    QFont f(m_family);
    // Pixel size rather than point size, so text heights match the fixed pixel layouts on any
    // screen density.
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

void SamplePictures::writeFrames(const QString &dataFolder) const {
    // Checked before any drawing, so a missing plugin is reported as such rather than as a failed
    // write of the first frame.
    if (!QImageWriter::supportedImageFormats().contains("jpg"))
        throw qv::Error(QStringLiteral("Qt's JPEG image plugin is missing (Debian package libqt6gui6)"));

    for (const FrameLayout &f : frameLayouts()) {
        // No alpha channel; the gradient below covers every pixel.
        QImage image(f.size, QImage::Format_RGB32);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);

        QLinearGradient ground(0, 0, 0, f.size.height());
        ground.setColorAt(0, QColor(0xe6, 0xed, 0xf6));
        ground.setColorAt(1, QColor(0xc6, 0xd4, 0xe7));
        p.fillRect(image.rect(), ground);

        // Framed layouts are told apart only by a non-empty chapter title.
        const bool framed = !f.chapterTitle.isEmpty();
        const int column = f.memo.left() - 8;
        // Framed: full width down to 6 px above the movie (lx_A: 91-6 = 85 rows). Compact: from 8
        // px left of the memo to the right edge, 10 px short of the memo top (lx2_A: x 812, 47
        // rows).
        const QRect band = framed ? QRect(0, 0, f.size.width(), f.movie.top() - 6)
                                  : QRect(column, 0, f.size.width() - column, f.memo.top() - 10);
        QLinearGradient bandFill(band.topLeft(), band.bottomLeft());
        bandFill.setColorAt(0, Navy);
        bandFill.setColorAt(1, NavyDeep);
        p.fillRect(band, bandFill);
        // The last three rows of the band: band.bottom() is top+height-1, so the rectangle starts
        // 2 rows above it.
        p.fillRect(QRect(band.left(), band.bottom() - 2, band.width(), 3), Gold);

        p.setPen(Qt::white);
        if (framed) {
            p.setFont(font(36, true));
            p.drawText(QRect(26, 6, 480, 46), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quorvane"));
            p.setPen(QColor(0xc9, 0xd8, 0xf0));
            p.setFont(font(16));
            p.drawText(QRect(28, 52, 480, 24), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("计算机应用能力考试  模拟练习系统"));
            // Behind the chapter name (white) and the question number (yellow).
            const QRect info = f.chapterTitle.adjusted(-10, -6, 10, 6) & band.adjusted(0, 0, -4, -4);
            roundedPanel(p, info, QColor(255, 255, 255, 28), QColor(255, 255, 255, 70), 6);
        } else {
            p.setFont(font(22, true));
            p.drawText(QRect(band.left() + 10, 4, band.width() - 20, 26), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("Quorvane"));
            p.setPen(QColor(0xc9, 0xd8, 0xf0));
            p.setFont(font(12));
            p.drawText(QRect(band.left() + 11, 28, band.width() - 20, 16), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("计算机应用能力考试模拟系统"));
        }

        // The movie covers this area: a plain field with a thin edge.
        p.fillRect(f.movie.adjusted(-2, -2, 2, 2), QColor(0x50, 0x62, 0x7a));
        p.fillRect(f.movie, Qt::white);

        // Framed panels reserve 26 px above the memo for the 20-px header strip; compact ones only
        // add a 4-px margin. For lx_A the panel spans x 817 to 991 and y 116 to 383.
        const QRect textPanel = framed ? f.memo.adjusted(-5, -26, 5, 5) : f.memo.adjusted(-4, -4, 4, 4);
        roundedPanel(p, textPanel, Qt::white, PanelLine, 5);
        if (framed) {
            const QRect header(textPanel.left() + 1, textPanel.top() + 1, textPanel.width() - 2, 20);
            QPainterPath clip;
            // Clipping to the rounded inner outline keeps the square header fill out of the
            // panel's corners.
            clip.addRoundedRect(textPanel.adjusted(1, 1, -1, -1), 4, 4);
            p.save();
            p.setClipPath(clip);
            p.fillRect(header, QColor(0x3c, 0x5d, 0x8f));
            p.restore();
            p.setPen(Qt::white);
            p.setFont(font(13, true));
            p.drawText(header.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("试题要求"));
        }

        // Starts 8 px below the text panel: for lx_A, y 391 to 575, x 819 to 996 because 1004 is
        // capped at 1000-4.
        const QRect box(QPoint(f.buttonBoxLeft - 3, textPanel.bottom() + 8),
                        QPoint(std::min(f.buttonBoxLeft + f.buttonBoxWidth + 2, f.size.width() - 4),
                               f.buttonBoxBottom + 2));
        roundedPanel(p, box, QColor(0xf2, 0xf6, 0xfb), QColor(0x9a, 0xab, 0xc4), 5);

        QRect tools = f.buttons.front();
        // The strip behind the buttons is the union of all seven, padded and then clipped to 2 px
        // inside the image.
        for (const QRect &b : f.buttons)
            tools |= b;
        tools = tools.adjusted(-6, -4, 6, 6) & image.rect().adjusted(2, 2, -2, -2);
        QLinearGradient toolFill(tools.topLeft(), tools.bottomLeft());
        toolFill.setColorAt(0, QColor(0x2e, 0x42, 0x60));
        toolFill.setColorAt(1, QColor(0x1a, 0x28, 0x3d));
        roundedPanel(p, tools, toolFill, QColor(0x0f, 0x18, 0x26), 6);

        p.setPen(QColor(0x2a, 0x3a, 0x55));
        p.setBrush(Qt::NoBrush);
        // Without antialiasing the 1-px outline is solid pixels; the rectangle shrinks by 1
        // because a 1-px pen around a QRect reaches one pixel past its right and bottom edges.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.drawRect(image.rect().adjusted(0, 0, -1, -1));
        // Ends painting so every stroke is in the image before it is written.
        p.end();
        save(image, dataFolder + QString::fromLatin1(f.fileName), "JPG");
    }
}

void SamplePictures::writeSplash(const QString &dataFolder) const {
    QImage image(505, 280, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient ground(0, 0, 505, 280);
    ground.setColorAt(0, QColor(0x1f, 0x45, 0x82));
    ground.setColorAt(1, NavyDeep);
    p.fillRect(image.rect(), ground);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 18));
    // Translucent circles, partly outside the image, where they are clipped.
    p.drawEllipse(QPoint(450, 40), 150, 150);
    p.drawEllipse(QPoint(480, 250), 90, 90);
    p.fillRect(QRect(0, 0, 505, 4), Gold);

    p.setPen(Qt::white);
    p.setFont(font(58, true));
    p.drawText(QRect(36, 34, 440, 72), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quorvane"));
    p.fillRect(QRect(40, 110, 120, 3), Gold);
    p.setPen(QColor(0xd6, 0xe2, 0xf5));
    p.setFont(font(18));
    p.drawText(QRect(40, 124, 440, 28), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("全国专业技术人员计算机应用能力考试"));
    p.setPen(Qt::white);
    p.setFont(font(24, true));
    p.drawText(QRect(40, 154, 440, 34), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("模拟练习系统"));

    // The window shows the top 268 rows only: everything must stand above that.
    p.setPen(QColor(0xc9, 0xd8, 0xf0));
    p.setFont(font(14));
    p.drawText(QRect(40, 214, 300, 22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("正在加载..."));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    // Track 425 px wide with a fixed 150-px gold part; its bottom at row 250 stays inside the
    // visible 268 rows.
    p.drawRoundedRect(QRectF(40, 242, 425, 8), 4, 4);
    p.setBrush(Gold);
    p.drawRoundedRect(QRectF(40, 242, 150, 8), 4, 4);
    p.end();
    save(image, dataFolder + QStringLiteral("login.png"), "PNG");
}

// Draws a white card with a numbered header, the question text with its markers turned into line
// breaks, and, when room is left, a small labelled worksheet with a 2x2 block shaded.
void SamplePictures::writeQuestionCard(const QString &path, const QSize &size, int number,
                                       const QString &ask) const {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QRect header(0, 0, size.width(), 24);
    p.fillRect(header, QColor(0x3c, 0x5d, 0x8f));
    p.setPen(Qt::white);
    p.setFont(font(13, true));
    p.drawText(header.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("第%1题  操作要求").arg(number));

    QString text = ask;
    // Case-insensitive, so both "@jw" and "@JW" become line breaks.
    text.replace(QStringLiteral("@jw"), QStringLiteral("\n"), Qt::CaseInsensitive);
    // Wrapping at any character breaks long runs that contain no spaces.
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;
    p.setPen(Ink);
    p.setFont(font(13));
    // The text may take the top three fifths of the card; boundingRect reports where it actually
    // ends.
    const QRect textArea(8, 32, size.width() - 16, size.height() * 3 / 5);
    const QRect used = p.boundingRect(textArea, flags, text);
    p.drawText(textArea, flags, text);

    // A small worksheet with the range the task is about marked.
    const QRect grid(8, std::min(used.bottom(), textArea.bottom()) + 10, size.width() - 16, 0);
    const int rows = 5, columns = 4, headerWidth = 18;
    const int rowHeight = 18;
    // Data columns share what the row header leaves: a 200-px card gives (184-18)/4 = 41 px.
    const int columnWidth = (grid.width() - headerWidth) / columns;
    // Six rows of 18 px (108 px) must fit above a 6-px bottom margin, or the card shows the text
    // alone.
    if (grid.top() + rowHeight * (rows + 1) < size.height() - 6) {
        // Seeded with the question number, so a given number marks the same cells on every run.
        QRandomGenerator pick(static_cast<quint32>(number));
        // bounded(4) yields 0 to 3 and bounded(3) 0 to 2, so the 2x2 block starting there stays
        // within the 5 data rows and 4 data columns.
        const int markRow = pick.bounded(rows - 1), markColumn = pick.bounded(columns - 1);
        p.setFont(font(11));
        for (int r = 0; r <= rows; ++r) {
            for (int c = 0; c <= columns; ++c) {
                const QRect cell(grid.left() + (c == 0 ? 0 : headerWidth + (c - 1) * columnWidth),
                                 grid.top() + r * rowHeight, c == 0 ? headerWidth : columnWidth, rowHeight);
                // Row 0 carries the letters A to D and column 0 the numbers 1 to 5; the corner
                // cell stays blank.
                const bool heading = r == 0 || c == 0;
                const bool marked = !heading && r - 1 >= markRow && r - 1 <= markRow + 1 &&
                                    c - 1 >= markColumn && c - 1 <= markColumn + 1;
                p.fillRect(cell, heading  ? QColor(0xe3, 0xe8, 0xef)
                                 : marked ? QColor(0xcf, 0xe0, 0xfa)
                                          : Qt::white);
                p.setPen(QColor(0xa8, 0xb4, 0xc4));
                // Shrunk by 1 so each outline stays inside its own cell.
                p.drawRect(cell.adjusted(0, 0, -1, -1));
                if (heading && (r != 0 || c != 0)) {
                    p.setPen(Ink);
                    p.drawText(cell, Qt::AlignCenter,
                               r == 0 ? QString(QLatin1Char(static_cast<char>('A' + c - 1)))
                                      : QString::number(r));
                }
            }
        }
    }
    // The same 1-px border as the frames, drawn inside the edge.
    p.setPen(PanelLine);
    p.drawRect(image.rect().adjusted(0, 0, -1, -1));
    p.end();
    save(image, path, "PNG");
}

} // namespace qv::sample

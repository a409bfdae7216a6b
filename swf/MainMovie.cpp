/*
 * Builds the main menu movie on a 1000 by 700 stage: a header band with a close button, a chapter
 * card and an exam card holding button grids, a row of bottom buttons, and a hidden update offer.
 * Each menu button sends a fixed or numbered fscommand to the host when released. One frame script
 * sets onLineVersion, hides the offer and registers updateTrue through ExternalInterface, so the
 * host can later show the offer; then the timeline stops. Everything goes through one MovieKit, so
 * the order of placement sets the stacking order.
 */
#include "swf/MovieBuilders.h"
#include "swf/MovieKit.h"

#include <algorithm>
#include <cmath>

namespace qv::swf {

namespace {

constexpr int Width = 1000, Height = 700;

// Takes the normal gradient, border and hover gradient as hex colours; the text is always white
// and the radius keeps the ButtonLook default.
MovieKit::ButtonLook look(quint32 top, quint32 bottom, quint32 border, quint32 overTop, quint32 overBottom,
                          double textSize = 16) {
    MovieKit::ButtonLook l;
    l.top = rgb(top);
    l.bottom = rgb(bottom);
    l.border = rgb(border);
    l.overTop = rgb(overTop);
    l.overBottom = rgb(overBottom);
    l.text = rgb(0xffffff);
    l.textSize = textSize;
    return l;
}

// Draws a translucent shadow offset by (3, 4), a white bordered body, a 44-unit gradient title
// strip with a divider and an orange marker, then the title text to the right of the marker.
void card(MovieKit &kit, double x, double y, double w, double h, const QString &title) {
    Shape s;
    s.roundRect(x + 3, y + 4, w, h, 10, Fill::solid(rgb(0x1c3350, 40)));
    s.roundRect(x, y, w, h, 10, Fill::solid(rgb(0xffffff)), Line{1, rgb(0xb8c8da)});
    s.roundRect(x + 1, y + 1, w - 2, 44, 9, Fill::vertical(x, y, w, 44, rgb(0xf4f8fc), rgb(0xe2ebf5)));
    s.rect(x + 1, y + 44, w - 2, 1, Fill::solid(rgb(0xc9d6e4)));
    s.rect(x + 16, y + 12, 5, 21, Fill::solid(rgb(0xf0a830)));
    kit.placeShape(s);
    kit.placeText(x + 28, y + 9, w - 40, 28, kit.label(title, 18, rgb(0x1f4e8c)));
}

// Lays out count buttons in a grid inside the box, as many columns as fit a tidy shape.
void buttonGrid(MovieKit &kit, double x, double y, double w, double h, int columns, const QStringList &labels,
                const QStringList &commands, const MovieKit::ButtonLook &style) {
    const int count = static_cast<int>(labels.size());
    if (count == 0)
        return;
    const double gapX = 14, gapY = 14;
    // Rows round up, so 10 labels in 3 columns need 4 rows.
    const int rows = (count + columns - 1) / columns;
    const double bw = (w - (columns - 1) * gapX) / columns;
    // Height shares the box among rows but is capped at 52; the chapter box (390 high) with 4 rows
    // gives (390 - 42) / 4 = 87, so 52 is used.
    const double bh = std::min(52.0, (h - (rows - 1) * gapY) / rows);
    MovieKit::ButtonLook l = style;
    // The label is 36 percent of the height, kept between 10 and the style's size; a height of 52
    // gives 18.72, so a 16-point style stays at 16.
    l.textSize = std::clamp(bh * 0.36, 10.0, style.textSize);
    for (int i = 0; i < count; ++i) {
        // Fills rows left to right: column i % columns, row i / columns.
        const double bx = x + (i % columns) * (bw + gapX), by = y + (i / columns) * (bh + gapY);
        // commands is indexed by i as well, so it needs at least as many entries as labels.
        kit.place(kit.defineLabelButton(bx, by, bw, bh, labels[i], l, fscommandAction(commands[i])));
    }
}

void updateOffer(MovieKit &kit) {
    // Centres the panel: px = (1000 - 440) / 2 = 280, py = (700 - 220) / 2 = 240.
    const double pw = 440, ph = 220, px = (Width - pw) / 2, py = (Height - ph) / 2;

    Shape dim;
    dim.rect(0, 0, Width, Height, Fill::solid(rgb(0x0b1a2c, 115)));
    const quint16 dimId = kit.defineShape(dim);
    // A button without actions that covers the stage, so the menu below takes no clicks while the offer
    // shows.
    const quint16 blockerId = kit.defineButton({{ButtonState::All, dimId, 1, {}}}, {});

    Shape panel;
    panel.roundRect(px + 4, py + 6, pw, ph, 12, Fill::solid(rgb(0x000000, 60)));
    panel.roundRect(px, py, pw, ph, 12, Fill::solid(rgb(0xffffff)), Line{1, rgb(0x8aa2bf)});
    panel.roundRect(px + 1, py + 1, pw - 2, 48, 11,
                    Fill::vertical(px, py, pw, 48, rgb(0x2a64b0), rgb(0x1f4e8c)));
    // Covers the bottom 13 units of the rounded title strip in its darker colour, so the strip's
    // lower corners are square.
    panel.rect(px + 1, py + 36, pw - 2, 13, Fill::solid(rgb(0x1f4e8c)));
    const quint16 panelId = kit.defineShape(panel);
    const quint16 titleId = kit.defineText(px + 20, py + 11, pw - 40, 28,
                                           kit.label(QStringLiteral("升级提示"), 18, rgb(0xffffff)));
    TextOptions message = kit.label(QStringLiteral("发现题库的新版本，是否现在升级？"), 17, rgb(0x23364d), 2);
    const quint16 messageId = kit.defineText(px + 20, py + 84, pw - 40, 30, message);

    // Each answer sends its command to the host, then hides 'this'; in a button action 'this' is
    // the timeline holding the button, here the offer sprite, so the whole offer disappears.
    auto answer = [](const QString &command) {
        Actions a;
        a.getUrl(QStringLiteral("FSCommand:") + command, QString());
        a.setMember(QStringLiteral("this"), QStringLiteral("_visible"), Actions::lit(false));
        return a.assemble(false);
    };
    // Buttons sit 64 units above the panel's bottom edge, 12 units either side of its centre.
    const double bw = 150, bh = 40, by = py + ph - 64;
    const quint16 nowId = kit.defineLabelButton(px + pw / 2 - bw - 12, by, bw, bh, QStringLiteral("立即升级"),
                                                look(0xf5a640, 0xe07b12, 0xb35f0a, 0xf8b85e, 0xe88c2a),
                                                answer(QStringLiteral("updateTrue_updateNow")));
    const quint16 laterId = kit.defineLabelButton(px + pw / 2 + 12, by, bw, bh, QStringLiteral("以后再说"),
                                                  look(0x8797aa, 0x5e6f83, 0x485666, 0x99a8ba, 0x6d7e92),
                                                  answer(QStringLiteral("updateTrue_updateNo")));
    Timeline t;
    quint16 depth = 1;
    // Depths inside the sprite start at 1 and rise in call order, so the blocker lies beneath the
    // panel and the buttons lie on top.
    auto put = [&](quint16 id, const QString &name = {}) {
        Placement p;
        p.depth = depth++;
        p.characterId = id;
        p.name = name;
        t.place(p);
    };
    // The instance names let scripts reach these children as offer.blocker and so on; the frame
    // script sets offer.blocker.
    put(blockerId, QStringLiteral("blocker"));
    put(panelId);
    put(titleId);
    put(messageId);
    put(nowId, QStringLiteral("updateNow"));
    put(laterId, QStringLiteral("updateNo"));
    t.showFrame();
    // Placed after everything else on the main timeline, so it takes the highest depth and covers
    // the whole menu.
    kit.place(kit.defineSprite(t), QStringLiteral("offer"));
}

} // namespace

QByteArray buildMainMovie(int chapterCount, int examRoomCount) {
    Movie movie(Width, Height);
    movie.setBackground(rgb(0xdde7f1));
    // The kit defines the device font first, so every label below can use it.
    MovieKit kit(movie);

    Shape back;
    back.rect(0, 0, Width, Height, Fill::vertical(0, 0, Width, Height, rgb(0xeef3f9), rgb(0xcbd9e8)));
    back.rect(0, 0, Width, 96, Fill::vertical(0, 0, Width, 96, rgb(0x2a64b0), rgb(0x163a6b)));
    back.ellipse(880, -40, 220, 130, Fill::solid(rgb(0xffffff, 18)));
    back.ellipse(760, 110, 160, 60, Fill::solid(rgb(0xffffff, 10)));
    back.rect(0, 96, Width, 4, Fill::solid(rgb(0xf0a830)));
    back.rect(0, Height - 6, Width, 6, Fill::solid(rgb(0x1f4e8c)));
    kit.placeShape(back);
    kit.placeText(40, 16, 640, 44, kit.label(QStringLiteral("计算机应用能力考试"), 30, rgb(0xffffff)));
    kit.placeText(42, 58, 640, 28, kit.label(QStringLiteral("练习与模拟考试系统"), 16, rgb(0xcfe0f5)));

    // The rightmost columns of the top band belong to the movie, not to the window's drag strip.
    MovieKit::ButtonLook close = look(0xd9534f, 0xb52b27, 0x8f1f1c, 0xe8716d, 0xc43a36, 18);
    close.radius = 17;
    // 954 + 34 ends at 988, leaving 12 units to the right edge.
    kit.place(kit.defineLabelButton(954, 14, 34, 34, QStringLiteral("×"), close, fscommandAction("quit")));

    card(kit, 40, 122, 580, 472, QStringLiteral("章节练习"));
    QStringList chapterLabels, chapterCommands;
    for (int i = 1; i <= chapterCount; ++i) {
        chapterLabels << QStringLiteral("章节练习 %1").arg(i);
        chapterCommands << QStringLiteral("jhq_zhang%1_ks").arg(i);
    }
    // More chapters get more columns: up to 15 use 3, up to 28 use 4, beyond that 5.
    const int columns = chapterCount <= 15 ? 3 : chapterCount <= 28 ? 4 : 5;
    buttonGrid(kit, 62, 186, 536, 390, columns, chapterLabels, chapterCommands,
               look(0x4f8fd8, 0x2a64b0, 0x1f4e8c, 0x69a5ea, 0x3a78c6));
    // buttonGrid draws nothing for an empty list, so a grey placeholder fills the card.
    if (chapterCount == 0)
        kit.placeText(62, 300, 536, 30, kit.label(QStringLiteral("暂无章节"), 16, rgb(0x7a8a9c), 2));

    card(kit, 650, 122, 310, 472, QStringLiteral("模拟考试"));
    kit.place(kit.defineLabelButton(672, 186, 266, 56, QStringLiteral("随机考场"),
                                    look(0xf5a640, 0xe07b12, 0xb35f0a, 0xf8b85e, 0xe88c2a, 20),
                                    fscommandAction("mnkc_ks")));
    kit.placeText(672, 258, 266, 24, kit.label(QStringLiteral("固定考场"), 15, rgb(0x4d5e72)));
    Shape rule;
    rule.rect(740, 270, 198, 1, Fill::solid(rgb(0xc9d6e4)));
    kit.placeShape(rule);
    QStringList roomLabels, roomCommands;
    for (int j = 1; j <= examRoomCount; ++j) {
        roomLabels << QStringLiteral("固定考场 %1").arg(j);
        roomCommands << QStringLiteral("jhq_gdkc%1_ks").arg(j);
    }
    // Up to 12 rooms fit 2 columns; more use 3.
    buttonGrid(kit, 672, 292, 266, 284, examRoomCount <= 12 ? 2 : 3, roomLabels, roomCommands,
               look(0x3fb3a4, 0x23877a, 0x1b6b61, 0x57c4b6, 0x2f988a));
    if (examRoomCount == 0)
        kit.placeText(672, 380, 266, 30, kit.label(QStringLiteral("暂无固定考场"), 15, rgb(0x7a8a9c), 2));

    const MovieKit::ButtonLook slate = look(0x6f8196, 0x4d5e72, 0x3b4858, 0x8295aa, 0x5b6d82, 18);
    const QStringList bottomLabels{QStringLiteral("错题复习"), QStringLiteral("收藏夹"),
                                   QStringLiteral("设置/升级")};
    const QStringList bottomCommands{QStringLiteral("ctfx_ks"), QStringLiteral("collection_ks"),
                                     QStringLiteral("update_ks")};
    // Three 200-wide buttons spaced 240 apart from x = 40 end at 680; the quit button follows at
    // 760.
    for (int i = 0; i < 3; ++i)
        kit.place(kit.defineLabelButton(40 + i * 240, 616, 200, 52, bottomLabels[i], slate,
                                        fscommandAction(bottomCommands[i])));
    kit.place(kit.defineLabelButton(760, 616, 200, 52, QStringLiteral("退出"),
                                    look(0xd9534f, 0xb52b27, 0x8f1f1c, 0xe8716d, 0xc43a36, 18),
                                    fscommandAction("quit")));

    updateOffer(kit);

    // Callback body: shows the offer only when arg compares equal to "1" under Equals2; any other
    // value leaves it as it is.
    Actions show;
    show.ifElse([](Actions &a) { a.get(QStringLiteral("arg")).push(QStringLiteral("1")).op(Op::Equals2); },
                [](Actions &a) {
                    a.setMember(QStringLiteral("offer"), QStringLiteral("_visible"), Actions::lit(true));
                });
    Actions frame;
    frame.set(QStringLiteral("onLineVersion"), Actions::lit(QStringLiteral("0")));
    // The offer starts hidden; only the updateTrue callback makes it visible.
    frame.setMember(QStringLiteral("offer"), QStringLiteral("_visible"), Actions::lit(false));
    // The blocker is a button, so this keeps the arrow cursor over the dimmed stage.
    frame.setMember(QStringLiteral("offer.blocker"), QStringLiteral("useHandCursor"), Actions::lit(false));
    addExternalCallback(frame, QStringLiteral("updateTrue"), {QStringLiteral("arg")}, show);
    frame.op(Op::Stop);
    // The frame script gets its constant pool, whereas button actions are assembled without one.
    movie.doAction(frame.assemble());
    movie.showFrame();
    return movie.bytes();
}

} // namespace qv::swf

/*
 * Wraps a Movie so that each define call takes the next character id, writes its tag and returns
 * the id, while place hands out rising depths on the main timeline from 1. The constructor defines
 * the "_sans" device font before anything else, and label stamps that font's id into every
 * TextOptions. defineLabelButton draws three shape states and a centred label, then combines them
 * into a DefineButton2 whose release action is the given bytecode.
 */
#include "swf/MovieKit.h"

namespace qv::swf {

// m_movie is declared before m_font, so it is bound before m_font takes the first id.
MovieKit::MovieKit(Movie &movie) : m_movie(movie), m_font(movie.nextId()) {
    m_movie.add(TagCode::DefineFont2, defineDeviceFont(m_font, QStringLiteral("_sans")));
}

quint16 MovieKit::defineShape(const Shape &shape) {
    const quint16 id = m_movie.nextId();
    m_movie.add(TagCode::DefineShape3, shape.defineShape3(id), true);
    return id;
}

quint16 MovieKit::defineText(double x, double y, double w, double h, const TextOptions &options) {
    const quint16 id = m_movie.nextId();
    m_movie.add(TagCode::DefineEditText, defineEditText(id, x, y, w, h, options));
    return id;
}

quint16 MovieKit::defineSprite(const Timeline &timeline) {
    const quint16 id = m_movie.nextId();
    m_movie.add(TagCode::DefineSprite, swf::defineSprite(id, timeline), true);
    return id;
}

quint16 MovieKit::defineButton(const std::vector<ButtonRecord> &records,
                               const std::vector<ButtonAction> &actions) {
    const quint16 id = m_movie.nextId();
    m_movie.add(TagCode::DefineButton2, defineButton2(id, records, actions), true);
    return id;
}

quint16 MovieKit::place(quint16 characterId, const QString &name, double x, double y) {
    const quint16 depth = nextDepth();
    Placement p;
    p.depth = depth;
    p.characterId = characterId;
    p.name = name;
    // Only a nonzero position sets a translation matrix, so characters drawn in stage coordinates
    // are placed without one.
    if (x != 0 || y != 0)
        p.matrix = Matrix::at(x, y);
    m_movie.place(p);
    return depth;
}

void MovieKit::placeText(double x, double y, double w, double h, const TextOptions &options,
                         const QString &name) {
    place(defineText(x, y, w, h, options), name);
}

TextOptions MovieKit::label(const QString &text, double size, Rgba color, int align) const {
    TextOptions o;
    o.fontId = m_font;
    o.text = text;
    o.size = size;
    o.color = color;
    o.align = align;
    return o;
}

quint16 MovieKit::defineLabelButton(double x, double y, double w, double h, const QString &text,
                                    const ButtonLook &look, const QByteArray &releaseActions) {
    Shape up, over, down;
    up.roundRect(x, y, w, h, look.radius, Fill::vertical(x, y, w, h, look.top, look.bottom),
                 Line{1, look.border});
    // Gloss: a translucent white highlight over the top half, inset by 1.5 units.
    up.roundRect(x + 1.5, y + 1.5, w - 3, h / 2 - 1.5, look.radius - 1.5, Fill::solid(rgb(0xffffff, 40)));
    over.roundRect(x, y, w, h, look.radius, Fill::vertical(x, y, w, h, look.overTop, look.overBottom),
                   Line{1, look.border});
    over.roundRect(x + 1.5, y + 1.5, w - 3, h / 2 - 1.5, look.radius - 1.5, Fill::solid(rgb(0xffffff, 55)));
    // The pressed state reverses the gradient, so the bottom colour is on top.
    down.roundRect(x, y, w, h, look.radius, Fill::vertical(x, y, w, h, look.bottom, look.top),
                   Line{1, look.border});
    const quint16 upId = defineShape(up), overId = defineShape(over), downId = defineShape(down);
    // A 16-point label gets a box 16 * 1.35 + 4 = 25.6 high, centred vertically in the button.
    const double lineHeight = look.textSize * 1.35 + 4;
    const quint16 textId = defineText(x + 2, y + (h - lineHeight) / 2, w - 4, lineHeight,
                                      label(text, look.textSize, look.text, 2));
    // The up shape also serves as the hit area; the label uses ButtonState::Visible at depth 4,
    // above the state shapes.
    std::vector<ButtonRecord> records{
        {ButtonState::Up | ButtonState::HitTest, upId, 1, {}},
        {ButtonState::Over, overId, 2, {}},
        {ButtonState::Down, downId, 3, {}},
        {ButtonState::Visible, textId, 4, {}},
    };
    std::vector<ButtonAction> actions;
    // Empty action bytes give a button with no actions.
    if (!releaseActions.isEmpty())
        actions.push_back(ButtonAction{ButtonCondition::OverDownToOverUp, 0, releaseActions});
    return defineButton(records, actions);
}

QByteArray fscommandAction(const QString &command) {
    Actions a;
    // The FSCommand: prefix with an empty target passes the command to the host; the bytes are
    // assembled without a constant pool.
    a.getUrl(QStringLiteral("FSCommand:") + command, QString());
    return a.assemble(false);
}

} // namespace qv::swf

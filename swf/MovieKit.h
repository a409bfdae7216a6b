#pragma once

#include "swf/Actions.h"
#include "swf/SwfWriter.h"

namespace qv::swf {

// Builds the look shared by the movies on top of the raw tags: defines characters, hands out depths,
// and draws labelled buttons and text in the device font.
class MovieKit {
public:
    explicit MovieKit(Movie &movie);

    Movie &movie() { return m_movie; }
    quint16 font() const { return m_font; }

    quint16 defineShape(const Shape &shape);
    quint16 defineText(double x, double y, double w, double h, const TextOptions &options);
    quint16 defineSprite(const Timeline &timeline);
    quint16 defineButton(const std::vector<ButtonRecord> &records, const std::vector<ButtonAction> &actions);

    quint16 nextDepth() { return m_depth++; }
    // Places a character on the main timeline at the next depth.
    quint16 place(quint16 characterId, const QString &name = {}, double x = 0, double y = 0);
    void placeShape(const Shape &shape) { place(defineShape(shape)); }
    void placeText(double x, double y, double w, double h, const TextOptions &options,
                   const QString &name = {});
    // Text options in the movie's font.
    TextOptions label(const QString &text, double size, Rgba color, int align = 0) const;

    struct ButtonLook {
        Rgba top, bottom, border, text;
        Rgba overTop, overBottom;
        double radius = 6;
        double textSize = 15;
    };
    // A button drawn at (x, y) in the coordinates of the timeline it is placed on.
    quint16 defineLabelButton(double x, double y, double w, double h, const QString &text,
                              const ButtonLook &look, const QByteArray &releaseActions);

private:
    Movie &m_movie;
    quint16 m_font;
    quint16 m_depth = 1;
};

// Button action: fscommand(command, "").
QByteArray fscommandAction(const QString &command);

} // namespace qv::swf

#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace qv::swf {

namespace TagCode {
enum : quint16 {
    End = 0,
    ShowFrame = 1,
    DefineShape = 2,
    SetBackgroundColor = 9,
    DoAction = 12,
    DefineShape2 = 22,
    PlaceObject2 = 26,
    RemoveObject2 = 28,
    DefineShape3 = 32,
    DefineButton2 = 34,
    DefineEditText = 37,
    DefineSprite = 39,
    DefineFont2 = 48,
    FileAttributes = 69,
};
}

struct Rgba {
    quint8 r = 0, g = 0, b = 0, a = 255;
};
// 0xRRGGBB
constexpr Rgba rgb(quint32 hex, quint8 alpha = 255) {
    return Rgba{quint8(hex >> 16), quint8(hex >> 8), quint8(hex), alpha};
}

int twips(double pixels);

// All four bounds in twips.
struct Rect {
    int xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    static Rect fromPixels(double x, double y, double w, double h);
};
QByteArray encodeRect(const Rect &rect);

struct Matrix {
    double scaleX = 1, scaleY = 1, rotateSkew0 = 0, rotateSkew1 = 0;
    int translateX = 0, translateY = 0; // twips
    static Matrix at(double xPixels, double yPixels);
};
QByteArray encodeMatrix(const Matrix &matrix);
// A colour transform that changes nothing (buttons carry one per record).
QByteArray encodeIdentityCxform();

// One gradient or solid fill of a shape.
struct Fill {
    bool gradient = false;
    Rgba color;
    std::vector<std::pair<quint8, Rgba>> stops; // ratio 0..255, colour
    Matrix matrix;
    static Fill solid(Rgba color) { return Fill{false, color, {}, {}}; }
    // Top-to-bottom gradient over the box (pixels).
    static Fill vertical(double x, double y, double w, double h, Rgba top, Rgba bottom);
};

struct Line {
    double width = 0; // pixels; 0 means no outline
    Rgba color;
};

// Builds a DefineShape3 outline. Every primitive goes into a layer of its own, so later ones paint over
// earlier ones without the even-odd holes that overlapping edges of one layer would cut.
class Shape {
public:
    Shape &rect(double x, double y, double w, double h, const Fill &fill, const Line &line = {});
    Shape &roundRect(double x, double y, double w, double h, double radius, const Fill &fill,
                     const Line &line = {});
    Shape &ellipse(double cx, double cy, double rx, double ry, const Fill &fill, const Line &line = {});
    Shape &polygon(const std::vector<std::pair<double, double>> &points, const Fill &fill,
                   const Line &line = {});
    Shape &stroke(const std::vector<std::pair<double, double>> &points, const Line &line);

    QByteArray defineShape3(quint16 id) const;
    bool isEmpty() const { return m_layers.empty(); }

private:
    struct Edge {
        enum Kind { Move, Straight, Curve } kind;
        int x, y, cx = 0, cy = 0; // absolute twips; control point for curves
    };
    struct Layer {
        std::optional<Fill> fill;
        Line line;
        std::vector<Edge> edges;
    };
    Layer &begin(const std::optional<Fill> &fill, const Line &line);
    void include(int x, int y, int pad);

    std::vector<Layer> m_layers;
    int m_minX = 0, m_minY = 0, m_maxX = 0, m_maxY = 0;
    bool m_hasBounds = false;
};

struct TextOptions {
    quint16 fontId = 0;
    double size = 12; // pixels
    Rgba color = rgb(0x000000);
    int align = 0; // 0 left, 1 right, 2 centre
    QString text;
    QString variable;
    bool readOnly = true;
    bool selectable = false;
    bool border = false;
    bool multiline = false;
    bool wordWrap = false;
    int maxLength = 0;
    double leftMargin = 0, rightMargin = 0;
};
// Device-font text box; bounds in pixels relative to the placement.
QByteArray defineEditText(quint16 id, double x, double y, double w, double h, const TextOptions &options);
// A font with no glyphs: the player draws with the named device font ("_sans", "_serif", "_typewriter").
QByteArray defineDeviceFont(quint16 id, const QString &name);

namespace ButtonState {
enum : quint8 { Up = 1, Over = 2, Down = 4, HitTest = 8, All = 15, Visible = 7 };
}
struct ButtonRecord {
    quint8 states = ButtonState::All;
    quint16 characterId = 0;
    quint16 depth = 1;
    Matrix matrix;
};
namespace ButtonCondition {
// Bits of the first condition byte; the key code goes in the second byte.
enum : quint8 { OverDownToOverUp = 0x08, OverUpToOverDown = 0x04, IdleToOverUp = 0x01, OverUpToIdle = 0x02 };
} // namespace ButtonCondition
struct ButtonAction {
    quint8 conditions = ButtonCondition::OverDownToOverUp;
    quint8 keyCode = 0;
    QByteArray actions; // assembled, with the end byte
};
QByteArray defineButton2(quint16 id, const std::vector<ButtonRecord> &records,
                         const std::vector<ButtonAction> &actions, bool trackAsMenu = false);

struct Placement {
    quint16 depth = 1;
    quint16 characterId = 0; // 0: change the object already at the depth
    std::optional<Matrix> matrix;
    QString name;
    std::optional<double> alpha; // 0..1
};
QByteArray placeObject2(const Placement &placement);

// A tag stream: the movie's own or a sprite's.
class Timeline {
public:
    void add(quint16 code, const QByteArray &body, bool longForm = false);
    void place(const Placement &placement) { add(TagCode::PlaceObject2, placeObject2(placement)); }
    void remove(quint16 depth);
    void doAction(const QByteArray &actions) { add(TagCode::DoAction, actions); }
    void showFrame();
    int frameCount() const { return m_frames; }
    const QByteArray &tags() const { return m_tags; }

private:
    QByteArray m_tags;
    int m_frames = 0;
};

QByteArray tagRecord(quint16 code, const QByteArray &body, bool longForm = false);
QByteArray defineSprite(quint16 id, const Timeline &timeline);

class Movie : public Timeline {
public:
    Movie(int width, int height, double frameRate = 24, int version = 10);
    quint16 nextId() { return m_nextId++; }
    void setBackground(Rgba color);
    int width() const { return m_width; }
    int height() const { return m_height; }
    // The finished file; CWS (zlib) when compressed.
    QByteArray bytes(bool compressed = true) const;

private:
    int m_width, m_height, m_version;
    double m_frameRate;
    quint16 m_nextId = 1;
};

} // namespace qv::swf

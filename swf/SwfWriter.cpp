/*
 * Encodes SWF records into byte arrays: bit-packed rectangles, matrices and colour transforms
 * through BitWriter, and whole tag bodies for shapes, text fields, device fonts, buttons and
 * placements. Shape collects primitives as layers of absolute-twip edges plus a running bounding
 * box, and defineShape3 turns them into style arrays and pen-relative edge records. Timeline wraps
 * each body with tagRecord and counts ShowFrame tags. defineSprite frames such a tag stream with a
 * frame count and an End tag, and Movie::bytes also adds the file header and optional zlib
 * compression.
 */
#include "swf/SwfWriter.h"

#include "swf/BitWriter.h"

#include <algorithm>
#include <cmath>

namespace qv::swf {

int twips(double pixels) {
    return static_cast<int>(std::lround(pixels * 20.0));
}

// Takes an origin and a size but stores edges: fromPixels(10, 20, 100, 50) gives x 200..2200 and y
// 400..1400.
Rect Rect::fromPixels(double x, double y, double w, double h) {
    return Rect{twips(x), twips(x + w), twips(y), twips(y + h)};
}

QByteArray encodeRect(const Rect &rect) {
    // One field width serves all four values, so it is the widest signed width any of them needs;
    // the 5-bit count caps it at 31 bits.
    const int bits = std::max({BitWriter::signedBits(rect.xMin), BitWriter::signedBits(rect.xMax),
                               BitWriter::signedBits(rect.yMin), BitWriter::signedBits(rect.yMax)});
    BitWriter w;
    w.writeUB(static_cast<quint32>(bits), 5);
    w.writeSB(rect.xMin, bits);
    w.writeSB(rect.xMax, bits);
    w.writeSB(rect.yMin, bits);
    w.writeSB(rect.yMax, bits);
    return w.take();
}

// Translation only: the scale stays 1 and the rotation 0, so encodeMatrix writes neither optional
// part.
Matrix Matrix::at(double xPixels, double yPixels) {
    Matrix m;
    m.translateX = twips(xPixels);
    m.translateY = twips(yPixels);
    return m;
}

QByteArray encodeMatrix(const Matrix &matrix) {
    BitWriter w;
    // Scale and rotation are optional, each flagged by one bit. The translation part is always
    // written, with a width of 0 bits when both offsets are zero.
    const bool hasScale = matrix.scaleX != 1.0 || matrix.scaleY != 1.0;
    w.writeUB(hasScale ? 1 : 0, 1);
    if (hasScale) {
        const qint32 sx = BitWriter::toFixed16(matrix.scaleX), sy = BitWriter::toFixed16(matrix.scaleY);
        const int bits = std::max(BitWriter::signedBits(sx), BitWriter::signedBits(sy));
        w.writeUB(static_cast<quint32>(bits), 5);
        w.writeSB(sx, bits);
        w.writeSB(sy, bits);
    }
    const bool hasRotate = matrix.rotateSkew0 != 0.0 || matrix.rotateSkew1 != 0.0;
    w.writeUB(hasRotate ? 1 : 0, 1);
    if (hasRotate) {
        const qint32 r0 = BitWriter::toFixed16(matrix.rotateSkew0),
                     r1 = BitWriter::toFixed16(matrix.rotateSkew1);
        const int bits = std::max(BitWriter::signedBits(r0), BitWriter::signedBits(r1));
        w.writeUB(static_cast<quint32>(bits), 5);
        w.writeSB(r0, bits);
        w.writeSB(r1, bits);
    }
    const bool hasTranslate = matrix.translateX != 0 || matrix.translateY != 0;
    const int bits = hasTranslate ? std::max(BitWriter::signedBits(matrix.translateX),
                                             BitWriter::signedBits(matrix.translateY))
                                  : 0;
    w.writeUB(static_cast<quint32>(bits), 5);
    w.writeSB(matrix.translateX, bits);
    w.writeSB(matrix.translateY, bits);
    return w.take();
}

QByteArray encodeIdentityCxform() {
    BitWriter w;
    w.writeUB(0, 1); // no add terms
    w.writeUB(0, 1); // no multiply terms
    // Four bits of field width, which go unused because neither set of terms follows.
    w.writeUB(0, 4);
    return w.take();
}

Fill Fill::vertical(double x, double y, double w, double h, Rgba top, Rgba bottom) {
    Fill f;
    f.gradient = true;
    f.stops = {{0, top}, {255, bottom}};
    // The gradient square spans -16384..16384 twips along its x axis; turn that axis downwards.
    f.matrix.scaleX = 0;
    f.matrix.scaleY = 0;
    f.matrix.rotateSkew0 = twips(h) / 32768.0;
    f.matrix.rotateSkew1 = -twips(w) / 32768.0;
    f.matrix.translateX = twips(x + w / 2);
    f.matrix.translateY = twips(y + h / 2);
    return f;
}

namespace {

void appendRgba(QByteArray &out, Rgba c) {
    appendU8(out, c.r);
    appendU8(out, c.g);
    appendU8(out, c.b);
    appendU8(out, c.a);
}

QByteArray encodeFill(const Fill &fill) {
    QByteArray out;
    if (!fill.gradient) {
        // Fill type 0x00 is solid, followed by an RGBA colour.
        appendU8(out, 0x00);
        appendRgba(out, fill.color);
        return out;
    }
    // Fill type 0x10 is a linear gradient: the matrix, then the stop count and the stops.
    appendU8(out, 0x10);
    out += encodeMatrix(fill.matrix);
    // At most eight stops are written; any after the eighth are dropped.
    const int count = std::min<int>(static_cast<int>(fill.stops.size()), 8);
    appendU8(out, static_cast<quint32>(count)); // pad spread, normal interpolation
    for (int i = 0; i < count; ++i) {
        appendU8(out, fill.stops[size_t(i)].first);
        appendRgba(out, fill.stops[size_t(i)].second);
    }
    return out;
}

QByteArray encodeStyles(const std::optional<Fill> &fill, const Line &line) {
    QByteArray out;
    // Each array holds at most one style, so a layer's fill and line are index 1 whenever they
    // exist.
    appendU8(out, fill ? 1 : 0);
    if (fill)
        out += encodeFill(*fill);
    appendU8(out, line.width > 0 ? 1 : 0);
    if (line.width > 0) {
        // Width in twips, at least 1, so a thin positive width such as 0.02 pixels, which rounds
        // to 0, still yields a line.
        appendU16(out, static_cast<quint32>(std::max(1, twips(line.width))));
        appendRgba(out, line.color);
    }
    return out;
}

int edgeBits(std::initializer_list<int> deltas) {
    // Edge records store their width minus 2 in four bits, so 2 is the smallest width they can
    // express.
    int bits = 2;
    for (int d : deltas)
        bits = std::max(bits, BitWriter::signedBits(d));
    return bits;
}

} // namespace

Shape::Layer &Shape::begin(const std::optional<Fill> &fill, const Line &line) {
    // Each primitive opens a layer with its own styles and edge list.
    m_layers.push_back(Layer{fill, line, {}});
    return m_layers.back();
}

void Shape::include(int x, int y, int pad) {
    // The first point seeds the box, so the zero defaults never pull the box towards the origin.
    if (!m_hasBounds) {
        m_minX = m_maxX = x;
        m_minY = m_maxY = y;
        m_hasBounds = true;
    }
    // The pad widens the box by half the line width, so an outline that straddles the path still
    // lies within the bounds.
    m_minX = std::min(m_minX, x - pad);
    m_maxX = std::max(m_maxX, x + pad);
    m_minY = std::min(m_minY, y - pad);
    m_maxY = std::max(m_maxY, y + pad);
}

Shape &Shape::rect(double x, double y, double w, double h, const Fill &fill, const Line &line) {
    return polygon({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, fill, line);
}

Shape &Shape::polygon(const std::vector<std::pair<double, double>> &points, const Fill &fill,
                      const Line &line) {
    Layer &layer = begin(fill, line);
    const int pad = twips(line.width / 2);
    // Running i up to size() and taking it modulo size() revisits the first point and closes the
    // outline: a triangle yields a move and three straight edges.
    for (size_t i = 0; i <= points.size(); ++i) {
        const auto &p = points[i % points.size()];
        layer.edges.push_back(Edge{i == 0 ? Edge::Move : Edge::Straight, twips(p.first), twips(p.second)});
        include(twips(p.first), twips(p.second), pad);
    }
    return *this;
}

Shape &Shape::stroke(const std::vector<std::pair<double, double>> &points, const Line &line) {
    Layer &layer = begin(std::nullopt, line);
    const int pad = twips(line.width / 2);
    // Unlike polygon, the path stays open: n points give a move and n - 1 edges.
    for (size_t i = 0; i < points.size(); ++i) {
        const auto &p = points[i];
        layer.edges.push_back(Edge{i == 0 ? Edge::Move : Edge::Straight, twips(p.first), twips(p.second)});
        include(twips(p.first), twips(p.second), pad);
    }
    return *this;
}

Shape &Shape::roundRect(double x, double y, double w, double h, double radius, const Fill &fill,
                        const Line &line) {
    // The radius is clamped to half the shorter side; zero or a negative radius falls back to a
    // plain rectangle.
    const double r = std::min({radius, w / 2, h / 2});
    if (r <= 0)
        return rect(x, y, w, h, fill, line);
    Layer &layer = begin(fill, line);
    const int pad = twips(line.width / 2);
    auto move = [&](double px, double py) { layer.edges.push_back(Edge{Edge::Move, twips(px), twips(py)}); };
    auto lineTo = [&](double px, double py) {
        layer.edges.push_back(Edge{Edge::Straight, twips(px), twips(py)});
    };
    auto curveTo = [&](double cx, double cy, double px, double py) {
        layer.edges.push_back(Edge{Edge::Curve, twips(px), twips(py), twips(cx), twips(cy)});
    };
    // Clockwise from the top edge, where each corner is a quadratic curve whose control point is
    // the square corner itself.
    move(x + r, y);
    lineTo(x + w - r, y);
    curveTo(x + w, y, x + w, y + r);
    lineTo(x + w, y + h - r);
    curveTo(x + w, y + h, x + w - r, y + h);
    lineTo(x + r, y + h);
    curveTo(x, y + h, x, y + h - r);
    lineTo(x, y + r);
    curveTo(x, y, x + r, y);
    // The box comes from the outer corners alone, since the curves stay within them.
    include(twips(x), twips(y), pad);
    include(twips(x + w), twips(y + h), pad);
    return *this;
}

Shape &Shape::ellipse(double cx, double cy, double rx, double ry, const Fill &fill, const Line &line) {
    Layer &layer = begin(fill, line);
    // Eight quadratic curves of 45 degrees each. Each control point lies on the middle angle at 1
    // / cos(22.5°) times the radius, where the tangents at the curve's two ends meet.
    const double step = M_PI / 4;
    const double k = 1.0 / std::cos(step / 2);
    layer.edges.push_back(Edge{Edge::Move, twips(cx + rx), twips(cy)});
    // The eighth curve ends at 360 degrees, back on the starting point, which closes the path.
    for (int i = 1; i <= 8; ++i) {
        const double a = step * i, c = a - step / 2;
        layer.edges.push_back(Edge{Edge::Curve, twips(cx + rx * std::cos(a)), twips(cy + ry * std::sin(a)),
                                   twips(cx + rx * k * std::cos(c)), twips(cy + ry * k * std::sin(c))});
    }
    const int pad = twips(line.width / 2);
    include(twips(cx - rx), twips(cy - ry), pad);
    include(twips(cx + rx), twips(cy + ry), pad);
    return *this;
}

// Writes the id, the bounds and the first layer's style arrays, then the edges of every layer.
// Deltas are taken from the pen, and the pen's position carries over from one layer to the next.
QByteArray Shape::defineShape3(quint16 id) const {
    QByteArray out;
    appendU16(out, id);
    out += encodeRect(Rect{m_minX, m_maxX, m_minY, m_maxY});
    BitWriter w;
    // Pen position in twips: edges hold absolute points, but records need deltas from here.
    int x = 0, y = 0;
    for (size_t li = 0; li < m_layers.size(); ++li) {
        const Layer &layer = m_layers[li];
        const bool hasFill = layer.fill.has_value(), hasLine = layer.line.width > 0;
        const QByteArray styles = encodeStyles(layer.fill, layer.line);
        // The counts byte gives the fill index width in its high nibble and the line index width
        // in its low nibble, 1 bit each when the style exists.
        const quint32 bitCounts = (hasFill ? 0x10u : 0u) | (hasLine ? 0x01u : 0u);
        if (li == 0) {
            w.appendBytes(styles);
            w.writeUB(bitCounts, 8);
        } else {
            // A record that only brings in the next layer's style arrays.
            w.writeUB(0, 1);
            w.writeUB(1, 1); // new styles
            w.writeUB(0, 4);
            w.appendBytes(styles);
            w.writeUB(bitCounts, 8);
        }
        bool first = true;
        for (const Edge &e : layer.edges) {
            if (e.kind == Edge::Move) {
                // The first move of a layer names all three styles, "none" included: players keep a
                // selection across new style arrays otherwise.
                const quint32 select = first ? 1 : 0;
                w.writeUB(0, 1);
                w.writeUB(0, 1);      // new styles
                w.writeUB(select, 1); // line style
                w.writeUB(select, 1); // fill style 1
                w.writeUB(select, 1); // fill style 0
                w.writeUB(1, 1);      // move to
                const int bits = std::max(BitWriter::signedBits(e.x), BitWriter::signedBits(e.y));
                w.writeUB(static_cast<quint32>(bits), 5);
                w.writeSB(e.x, bits);
                w.writeSB(e.y, bits);
                if (first) {
                    // Index 1 selects the layer's only fill or line. With no such style the field
                    // is 0 bits wide and reads as index 0, meaning none. Fill style 1 stays 0, so
                    // only one side of the path is filled.
                    w.writeUB(hasFill ? 1 : 0, hasFill ? 1 : 0); // fill style 0
                    w.writeUB(0, hasFill ? 1 : 0);               // fill style 1
                    w.writeUB(hasLine ? 1 : 0, hasLine ? 1 : 0); // line style
                }
                first = false;
            } else if (e.kind == Edge::Straight) {
                const int dx = e.x - x, dy = e.y - y;
                // Zero-length edges are skipped, since the pen is already at that point.
                if (dx == 0 && dy == 0)
                    continue;
                const int bits = edgeBits({dx, dy});
                w.writeUB(1, 1);
                w.writeUB(1, 1);
                w.writeUB(static_cast<quint32>(bits - 2), 4);
                // A general line carries both deltas. A horizontal or vertical line carries one
                // delta and a flag naming its axis.
                if (dx != 0 && dy != 0) {
                    w.writeUB(1, 1);
                    w.writeSB(dx, bits);
                    w.writeSB(dy, bits);
                } else {
                    w.writeUB(0, 1);
                    w.writeUB(dx == 0 ? 1 : 0, 1);
                    w.writeSB(dx == 0 ? dy : dx, bits);
                }
            } else {
                // A curve stores its control point relative to the pen and its anchor relative to
                // the control point.
                const int cdx = e.cx - x, cdy = e.cy - y, adx = e.x - e.cx, ady = e.y - e.cy;
                const int bits = edgeBits({cdx, cdy, adx, ady});
                w.writeUB(1, 1);
                w.writeUB(0, 1);
                w.writeUB(static_cast<quint32>(bits - 2), 4);
                w.writeSB(cdx, bits);
                w.writeSB(cdy, bits);
                w.writeSB(adx, bits);
                w.writeSB(ady, bits);
            }
            x = e.x;
            y = e.y;
        }
    }
    // With no layers, the fill count, the line count and the index-width byte are still required,
    // so each is written as zero.
    if (m_layers.empty()) {
        w.writeUB(0, 8); // no fill or line styles
        w.writeUB(0, 8);
        w.writeUB(0, 8);
    }
    // Six zero bits form a non-edge record with no flags set, which ends the shape.
    w.writeUB(0, 6); // end of shape
    out += w.take();
    return out;
}

QByteArray defineEditText(quint16 id, double x, double y, double w, double h, const TextOptions &o) {
    QByteArray out;
    appendU16(out, id);
    out += encodeRect(Rect::fromPixels(x, y, w, h));
    // Alignment and margins go into the optional layout block, which is written only when one of
    // them differs from its default.
    const bool hasLayout = o.align != 0 || o.leftMargin > 0 || o.rightMargin > 0;
    quint8 flags1 = 0x01 | 0x04; // font, text colour
    if (!o.text.isEmpty())
        flags1 |= 0x80;
    if (o.wordWrap)
        flags1 |= 0x40;
    if (o.multiline)
        flags1 |= 0x20;
    if (o.readOnly)
        flags1 |= 0x08;
    if (o.maxLength > 0)
        flags1 |= 0x02;
    quint8 flags2 = 0;
    if (hasLayout)
        flags2 |= 0x20;
    if (!o.selectable)
        flags2 |= 0x10;
    if (o.border)
        flags2 |= 0x08;
    // The optional fields below follow in flag order, and each is present only when its flag was
    // set above, so the flags and the fields must change together.
    appendU8(out, flags1);
    appendU8(out, flags2);
    appendU16(out, o.fontId);
    // Font height in twips: 12 pixels gives 240.
    appendU16(out, static_cast<quint32>(twips(o.size)));
    appendRgba(out, o.color);
    if (o.maxLength > 0)
        appendU16(out, static_cast<quint32>(o.maxLength));
    if (hasLayout) {
        appendU8(out, static_cast<quint32>(o.align));
        appendU16(out, static_cast<quint32>(twips(o.leftMargin)));
        appendU16(out, static_cast<quint32>(twips(o.rightMargin)));
        appendU16(out, 0); // indent
        appendS16(out, 0); // leading
    }
    appendString(out, o.variable);
    if (!o.text.isEmpty())
        appendString(out, o.text);
    return out;
}

QByteArray defineDeviceFont(quint16 id, const QString &name) {
    QByteArray out;
    appendU16(out, id);
    appendU8(out, 0x04); // wide codes, as SWF 6 and later require; no layout, no glyphs
    appendU8(out, 0);    // language
    const QByteArray utf8 = name.toUtf8();
    // One byte holds the name's length, and the UTF-8 bytes follow.
    appendU8(out, static_cast<quint32>(utf8.size()));
    out += utf8;
    appendU16(out, 0); // glyph count; the offset and code tables are left out with it
    return out;
}

QByteArray defineButton2(quint16 id, const std::vector<ButtonRecord> &records,
                         const std::vector<ButtonAction> &actions, bool trackAsMenu) {
    QByteArray recordBytes;
    for (const ButtonRecord &r : records) {
        // The low four bits choose in which of the up, over, down and hit-test states the
        // character shows.
        appendU8(recordBytes, r.states & 0x0f);
        appendU16(recordBytes, r.characterId);
        appendU16(recordBytes, r.depth);
        recordBytes += encodeMatrix(r.matrix);
        recordBytes += encodeIdentityCxform();
    }
    appendU8(recordBytes, 0); // end of characters

    QByteArray out;
    appendU16(out, id);
    appendU8(out, trackAsMenu ? 1 : 0);
    // The offset counts from its own field to the first condition action.
    appendU16(out, actions.empty() ? 0 : static_cast<quint32>(2 + recordBytes.size()));
    out += recordBytes;
    for (size_t i = 0; i < actions.size(); ++i) {
        const ButtonAction &a = actions[i];
        const bool last = i + 1 == actions.size();
        // Each entry's size covers its own 2-byte size field, its two condition bytes and its
        // actions, so the next entry starts that many bytes further on; the last entry's size is
        // 0.
        appendU16(out, last ? 0 : static_cast<quint32>(4 + a.actions.size()));
        appendU8(out, a.conditions);
        // The key code fills the upper seven bits of the second byte, and bit 0 stays clear.
        appendU8(out, static_cast<quint32>((a.keyCode & 0x7f) << 1));
        out += a.actions;
    }
    return out;
}

QByteArray placeObject2(const Placement &p) {
    QByteArray out;
    quint8 flags = 0;
    // A character id places a new object. Id 0 sets only the move flag, which changes the object
    // already at that depth.
    if (p.characterId != 0)
        flags |= 0x02;
    else
        flags |= 0x01; // move
    if (p.matrix)
        flags |= 0x04;
    if (p.alpha)
        flags |= 0x08;
    if (!p.name.isEmpty())
        flags |= 0x20;
    appendU8(out, flags);
    appendU16(out, p.depth);
    if (p.characterId != 0)
        appendU16(out, p.characterId);
    if (p.matrix)
        out += encodeMatrix(*p.matrix);
    if (p.alpha) {
        // Multiply terms only: 1.0 for the colours, the alpha as given (8.8 fixed point).
        const int a = static_cast<int>(std::lround(std::clamp(*p.alpha, 0.0, 1.0) * 256));
        BitWriter w;
        w.writeUB(0, 1);
        w.writeUB(1, 1);
        w.writeUB(10, 4);
        w.writeSB(256, 10);
        w.writeSB(256, 10);
        w.writeSB(256, 10);
        w.writeSB(a, 10);
        out += w.take();
    }
    if (!p.name.isEmpty())
        appendString(out, p.name);
    return out;
}

QByteArray tagRecord(quint16 code, const QByteArray &body, bool longForm) {
    QByteArray out;
    // The short header packs the length into its low six bits, where 63 marks a 32-bit length that
    // follows. ShowFrame with an empty body gives 0x0040.
    if (!longForm && body.size() < 0x3f) {
        appendU16(out, (quint32(code) << 6) | quint32(body.size()));
    } else {
        appendU16(out, (quint32(code) << 6) | 0x3fu);
        appendU32(out, static_cast<quint32>(body.size()));
    }
    return out + body;
}

void Timeline::add(quint16 code, const QByteArray &body, bool longForm) {
    m_tags += tagRecord(code, body, longForm);
}

void Timeline::remove(quint16 depth) {
    QByteArray body;
    appendU16(body, depth);
    add(TagCode::RemoveObject2, body);
}

void Timeline::showFrame() {
    // The frame count goes into the header of the movie or the sprite.
    add(TagCode::ShowFrame, {});
    ++m_frames;
}

QByteArray defineSprite(quint16 id, const Timeline &timeline) {
    QByteArray out;
    appendU16(out, id);
    appendU16(out, static_cast<quint32>(timeline.frameCount()));
    // A sprite's tags are its own timeline, closed by its own End tag.
    out += timeline.tags();
    out += tagRecord(TagCode::End, {});
    return out;
}

Movie::Movie(int width, int height, double frameRate, int version)
    : m_width(width), m_height(height), m_version(version), m_frameRate(frameRate) {
    QByteArray attributes;
    // FileAttributes is added in the constructor, ahead of any tag the caller adds, because
    // players expect it first.
    appendU32(attributes, 0); // ActionScript 2, no network flag, no metadata
    add(TagCode::FileAttributes, attributes);
}

void Movie::setBackground(Rgba color) {
    QByteArray body;
    appendU8(body, color.r);
    appendU8(body, color.g);
    appendU8(body, color.b);
    add(TagCode::SetBackgroundColor, body);
}

QByteArray Movie::bytes(bool compressed) const {
    // Stage size in twips. The frame rate is 8.8 fixed point, so 24 becomes 6144.
    QByteArray body = encodeRect(Rect{0, twips(m_width), 0, twips(m_height)});
    appendU16(body, static_cast<quint32>(std::lround(m_frameRate * 256)));
    appendU16(body, static_cast<quint32>(frameCount()));
    body += tags();
    body += tagRecord(TagCode::End, {});

    QByteArray out(compressed ? "CWS" : "FWS");
    appendU8(out, static_cast<quint32>(m_version));
    // The header length is always the uncompressed file size: 8 bytes for signature, version and
    // length, plus the body.
    appendU32(out, static_cast<quint32>(8 + body.size()));
    if (compressed)
        out += qCompress(body, 9).mid(4); // drop Qt's length prefix, keep the zlib stream
    else
        out += body;
    return out;
}

} // namespace qv::swf

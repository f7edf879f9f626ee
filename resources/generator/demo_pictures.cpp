/*
 * Paints the demo pictures in code and turns them into image file bytes. A file name is parsed
 * into a motif, a size and a format; the motif's painter then fills a raster of that size, a label
 * goes on top, and the raster is encoded in the format asked for. Painters place nearly everything
 * as fractions of width and height, so one motif serves every size and shape. They paint back to
 * front and leave their pen and brush set on the shared QPainter, so each step sets what it needs.
 */
#include "demo_pictures.h"

#include "gif_file.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace vantrel::generator {

namespace {

constexpr double Pi = 3.14159265358979323846;

// Deterministic pseudo-random numbers in [0, 1), so every build paints the same pictures.
class Scatter {
public:
    // A linear congruential step modulo 2^64, by unsigned wraparound. The low bits of such a
    // generator repeat soonest, so the top 53 are kept; dividing them by 2^53 fits a double
    // exactly and stays below 1.
    double Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }

private:
    // Every Scatter starts from this state, so changing it, or the number of draws a painter
    // takes, moves everything scattered after that point.
    std::uint64_t state = 0x2545F4914F6CDD1Dull;
};

void FillVertical(QPainter& p, const QRectF& r, std::initializer_list<std::pair<double, QColor>> stops) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    for (const auto& [at, colour] : stops) g.setColorAt(at, colour);
    p.fillRect(r, g);
}

// A closed silhouette under a wavy ridge line y(x) = base + sum of sines (fractions of h).
QPainterPath Ridge(double w, double h, double base, std::initializer_list<std::array<double, 3>> waves) {
    // Starts in the bottom left corner, so the first ridge point draws the left edge and closing
    // the path draws the bottom.
    QPainterPath path(QPointF(0, h));
    for (int i = 0; i <= 200; ++i) {
        const double x = w * i / 200.0;
        double y = base;
        // The frequency counts waves across the width and the phase is in radians. Since y grows
        // downwards, a larger base is a lower ridge: base 0.78 with amplitudes 0.06 and 0.03 stays
        // between 0.69 and 0.87 of the height.
        for (const auto& [amp, freq, phase] : waves) y += amp * std::sin(2 * Pi * freq * x / w + phase);
        path.lineTo(x, y * h);
    }
    path.lineTo(w, h);
    path.closeSubpath();
    return path;
}

void PaintAurora(QPainter& p, double w, double h) {
    FillVertical(p, QRectF(0, 0, w, h),
                 {{0, QColor(0x07, 0x0b, 0x1f)}, {0.7, QColor(0x16, 0x25, 0x4a)}, {1, QColor(0x22, 0x3a, 0x5e)}});
    Scatter s;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 400; ++i) {
        // The radius follows the picture's width: at 2400 pixels wide a star's radius is 0.4 to
        // 1.6 pixels.
        const double r = (0.4 + 1.2 * s.Next()) * w / 2400;
        p.setBrush(QColor(255, 255, 255, 90 + static_cast<int>(160 * s.Next())));
        p.drawEllipse(QPointF(s.Next() * w, s.Next() * h * 0.7), r, r);
    }
    for (int band = 0; band < 5; ++band) {
        QPainterPath curve;
        const double phase = band * 0.9;
        for (int i = 0; i <= 100; ++i) {
            const double x = w * i / 100.0;
            // Each band lies 0.05 of the height below the one before and swings 0.08 either way;
            // the phase keeps their crests from lining up.
            const double y = h * (0.28 + 0.05 * band + 0.08 * std::sin(2 * Pi * x / w * 1.3 + phase));
            i == 0 ? curve.moveTo(x, y) : curve.lineTo(x, y);
        }
        QLinearGradient g(0, 0, w, 0);
        g.setColorAt(0, QColor(0x3c, 0xf0, 0x9a, 30));
        g.setColorAt(0.5, QColor(0x2e, 0xe6, 0xc8, 70));
        g.setColorAt(1, QColor(0x8a, 0x6c, 0xf0, 40));
        // The gradient is the pen's brush, so the colour changes along the width. The strokes are
        // translucent and overlap, which brightens the places where bands cross.
        p.strokePath(curve, QPen(QBrush(g), h * (0.05 + 0.02 * band), Qt::SolidLine, Qt::RoundCap));
    }
    // The ridges come last to cover the lower ends of the bands, the nearer and darker one on top.
    p.fillPath(Ridge(w, h, 0.78, {{0.06, 2.2, 0.3}, {0.03, 5.1, 1.7}}), QColor(0x10, 0x18, 0x2c));
    p.fillPath(Ridge(w, h, 0.86, {{0.04, 3.3, 2.1}, {0.015, 9.0, 0.4}}), QColor(0x06, 0x0a, 0x14));
}

void PaintSunset(QPainter& p, double w, double h) {
    const double horizon = h * 0.62;
    FillVertical(p, QRectF(0, 0, w, horizon),
                 {{0, QColor(0x3a, 0x1c, 0x71)}, {0.55, QColor(0xd7, 0x6d, 0x77)}, {1, QColor(0xff, 0xaf, 0x7b)}});
    QRadialGradient glow(QPointF(w * 0.5, horizon), h * 0.5);
    glow.setColorAt(0, QColor(255, 220, 150, 160));
    glow.setColorAt(1, QColor(255, 220, 150, 0));
    p.fillRect(QRectF(0, 0, w, horizon), glow);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xd8, 0x7a));
    // The whole disc is centred on the horizon; the water filled in next hides its lower half, so
    // the sea must be painted after it.
    p.drawEllipse(QPointF(w * 0.5, horizon), h * 0.13, h * 0.13);
    FillVertical(p, QRectF(0, horizon, w, h - horizon), {{0, QColor(0x5b, 0x3a, 0x6e)}, {1, QColor(0x1c, 0x1a, 0x3a)}});
    Scatter s;
    for (int i = 0; i < 40; ++i) {
        const double depth = s.Next();
        const double y = horizon + 6 + depth * (h - horizon) * 0.9;
        // Streaks of reflected light narrow towards the viewer: at the horizon the half width is
        // at most the sun's radius, at the bottom at most 0.4 of it, and the random factor takes
        // off up to half.
        const double half = h * 0.13 * (1.0 - 0.6 * depth) * (0.5 + 0.5 * s.Next());
        p.setBrush(QColor(0xff, 0xd0, 0x80, 150 - static_cast<int>(100 * depth)));
        p.drawRoundedRect(QRectF(w * 0.5 - half, y, 2 * half, std::max(2.0, h * 0.006)), 2, 2);
    }
}

void PaintLighthouse(QPainter& p, double w, double h) {
    FillVertical(p, QRectF(0, 0, w, h),
                 {{0, QColor(0x6d, 0xb3, 0xe8)}, {0.7, QColor(0xd8, 0xee, 0xfb)}, {1, QColor(0xd8, 0xee, 0xfb)}});
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QRectF(w * 0.08, h * 0.12, w * 0.38, h * 0.05));
    p.drawEllipse(QRectF(w * 0.55, h * 0.2, w * 0.3, h * 0.04));
    FillVertical(p, QRectF(0, h * 0.78, w, h * 0.22), {{0, QColor(0x1f, 0x6f, 0xa8)}, {1, QColor(0x0d, 0x3b, 0x63)}});
    // A grassy headland with a rocky cliff dropping into the sea on the right.
    QPainterPath headland(QPointF(0, h));
    headland.lineTo(0, h * 0.73);
    headland.cubicTo(QPointF(w * 0.25, h * 0.715), QPointF(w * 0.5, h * 0.735), QPointF(w * 0.62, h * 0.745));
    headland.lineTo(w * 0.66, h * 0.8);
    headland.lineTo(w * 0.7, h * 0.9);
    headland.lineTo(w * 0.74, h);
    headland.closeSubpath();
    p.fillPath(headland, QColor(0x5b, 0x7a, 0x3a));
    p.setBrush(QColor(0x7a, 0x6a, 0x58));
    p.drawPolygon(QPolygonF({QPointF(w * 0.6, h * 0.744), QPointF(w * 0.66, h * 0.8), QPointF(w * 0.7, h * 0.9),
                             QPointF(w * 0.74, h), QPointF(w * 0.6, h), QPointF(w * 0.56, h * 0.84)}));

    // The tower: a tapering body in red and white bands, a gallery, the lantern and its beam.
    const double cx = w * 0.42, top = h * 0.3, bottom = h * 0.745;
    const double halfTop = w * 0.06, halfBottom = w * 0.1;
    // The beam starts inside the lantern and runs past the right edge, where the raster clips it.
    // It is drawn before the tower so that the lantern covers its tip.
    QPolygonF beam(
        {QPointF(cx, top - h * 0.045), QPointF(w * 1.05, top - h * 0.16), QPointF(w * 1.05, top + h * 0.05)});
    p.setBrush(QColor(255, 240, 160, 110));
    p.drawPolygon(beam);
    for (int band = 0; band < 6; ++band) {
        const double y0 = top + (bottom - top) * band / 6.0, y1 = top + (bottom - top) * (band + 1) / 6.0;
        // The half widths at the band's upper and lower edge. One band's lower width is the next
        // one's upper width, so the sides taper without steps: band 0 goes from 0.06 to about
        // 0.067 of the width.
        const double a = halfTop + (halfBottom - halfTop) * band / 6.0,
                     b = halfTop + (halfBottom - halfTop) * (band + 1) / 6.0;
        p.setBrush(band % 2 ? QColor(0xf4, 0xf4, 0xf0) : QColor(0xd2, 0x3b, 0x35));
        p.drawPolygon(QPolygonF({QPointF(cx - a, y0), QPointF(cx + a, y0), QPointF(cx + b, y1), QPointF(cx - b, y1)}));
    }
    p.setBrush(QColor(0x2b, 0x2f, 0x36));
    p.drawRect(QRectF(cx - halfTop * 1.4, top - h * 0.012, halfTop * 2.8, h * 0.012));
    p.setBrush(QColor(0xff, 0xe0, 0x70));
    // The lantern ends at top - 0.012 h, just where the gallery begins; changing either height
    // alone opens a gap or an overlap.
    p.drawRect(QRectF(cx - halfTop * 0.8, top - h * 0.07, halfTop * 1.6, h * 0.058));
    p.setBrush(QColor(0x2b, 0x2f, 0x36));
    p.drawPolygon(QPolygonF(
        {QPointF(cx - halfTop, top - h * 0.07), QPointF(cx + halfTop, top - h * 0.07), QPointF(cx, top - h * 0.1)}));
}

void PaintTiles(QPainter& p, double w, double h) {
    p.fillRect(QRectF(0, 0, w, h), QColor(0x1e, 0x22, 0x2b));
    const double cell = w / 16.0;
    const double gap = cell * 0.12;
    p.setPen(Qt::NoPen);
    // Cells are square and sized from the width alone, so the height decides the number of rows
    // and the last may be cut off. At 1600 x 1200 a cell is 100 pixels, a tile 88, and there are
    // 12 rows.
    for (int row = 0; row * cell < h; ++row) {
        for (int col = 0; col < 16; ++col) {
            // The remainder wraps the hue round the colour circle, as fromHslF takes 0 to 1: row
            // 2, column 15 gives 1.005, which becomes 0.005.
            const double hue = std::fmod(0.55 + 0.025 * col + 0.04 * row, 1.0);
            // Stays between 0.25 and 0.65, so the lighter and darker ends below remain within 0.17
            // to 0.77.
            const double light = 0.45 + 0.2 * std::sin((col + row) * 0.7);
            const QRectF r(col * cell + gap / 2, row * cell + gap / 2, cell - gap, cell - gap);
            QLinearGradient g(r.topLeft(), r.bottomRight());
            g.setColorAt(0, QColor::fromHslF(static_cast<float>(hue), 0.65f, static_cast<float>(light + 0.12)));
            g.setColorAt(1, QColor::fromHslF(static_cast<float>(hue), 0.7f, static_cast<float>(light - 0.08)));
            p.setBrush(g);
            if ((row + col) % 5 == 0)
                p.drawEllipse(r);
            else
                p.drawRoundedRect(r, cell * 0.18, cell * 0.18);
        }
    }
}

void PaintBubbles(QPainter& p, double w, double h) {
    QLinearGradient ground(0, 0, w, h);
    ground.setColorAt(0, QColor(0x0f, 0x9b, 0x8e));
    ground.setColorAt(1, QColor(0x1d, 0x3f, 0x8f));
    p.fillRect(QRectF(0, 0, w, h), ground);
    Scatter s;
    p.setPen(QPen(QColor(255, 255, 255, 110), std::max(1.0, w / 400)));
    for (int i = 0; i < 46; ++i) {
        // The product of two random numbers leans towards 0, so small bubbles are common and large
        // ones rare; the radius runs from 0.02 to 0.11 of the width.
        const double r = w * (0.02 + 0.09 * s.Next() * s.Next());
        const QPointF c(s.Next() * w, s.Next() * h);
        // The gradient's centre sits up and to the left of the bubble's, which places the
        // highlight there.
        QRadialGradient g(c - QPointF(r * 0.35, r * 0.35), r * 1.3);
        g.setColorAt(0, QColor(255, 255, 255, 170));
        g.setColorAt(0.35, QColor(180, 235, 255, 70));
        g.setColorAt(1, QColor(120, 200, 255, 25));
        p.setBrush(g);
        p.drawEllipse(c, r, r);
    }
}

void PaintKite(QPainter& p, double w, double h) {
    p.fillRect(QRectF(0, 0, w, h), QColor(0x8e, 0xcd, 0xf5));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Each entry is a cloud's left, top and width as fractions; a flat ellipse gets a smaller one
    // raised on it.
    for (const auto& [x, y, rw] : {std::array<double, 3>{0.12, 0.18, 0.2}, {0.68, 0.1, 0.16}, {0.78, 0.42, 0.12}}) {
        p.drawEllipse(QRectF(w * x, h * y, w * rw, h * 0.08));
        p.drawEllipse(QRectF(w * (x + rw * 0.2), h * (y - 0.04), w * rw * 0.5, h * 0.1));
    }
    p.setBrush(QColor(0x6c, 0xb8, 0x4a));
    p.drawPath(Ridge(w, h, 0.82, {{0.03, 1.2, 0.8}}));
    p.setBrush(QColor(0x4e, 0x99, 0x36));
    p.drawPath(Ridge(w, h, 0.9, {{0.025, 2.1, 2.4}}));

    const QPointF top(w * 0.46, h * 0.12), right(w * 0.58, h * 0.3), bottom(w * 0.46, h * 0.6), left(w * 0.35, h * 0.3);
    const QPointF centre(w * 0.46, h * 0.3);
    const QColor sails[] = {QColor(0xe8, 0x4a, 0x3f), QColor(0xf5, 0xc2, 0x3a), QColor(0x2f, 0x7f, 0xd8),
                            QColor(0x2e, 0xa0, 0x55)};
    const QPointF corners[] = {top, right, bottom, left};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(sails[i]);
        // A sail is the triangle between the centre and two neighbouring corners; the modulo joins
        // the last corner back to the first.
        p.drawPolygon(QPolygonF({centre, corners[i], corners[(i + 1) % 4]}));
    }
    QPainterPath tail(bottom);
    tail.cubicTo(QPointF(w * 0.5, h * 0.75), QPointF(w * 0.36, h * 0.78), QPointF(w * 0.4, h * 0.95));
    p.strokePath(tail, QPen(QColor(0x33, 0x33, 0x33), 1.5));
    for (int i = 1; i <= 3; ++i) {
        // The bows sit at a quarter, half and three quarters of the tail's length. Their offsets
        // are in pixels, so they keep their size in a picture of any size.
        const QPointF at = tail.pointAtPercent(i / 4.0);
        p.setBrush(sails[i % 4]);
        p.drawPolygon(QPolygonF({at, at + QPointF(-6, -4), at + QPointF(-6, 4)}));
        p.drawPolygon(QPolygonF({at, at + QPointF(6, -4), at + QPointF(6, 4)}));
    }
}

void PaintDunes(QPainter& p, double w, double h) {
    FillVertical(p, QRectF(0, 0, w, h),
                 {{0, QColor(0xf7, 0xd9, 0xa8)}, {0.6, QColor(0xfb, 0xe9, 0xc8)}, {1, QColor(0xfb, 0xe9, 0xc8)}});
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xf4, 0xd6));
    p.drawEllipse(QPointF(w * 0.78, h * 0.3), h * 0.1, h * 0.1);
    const QColor layers[] = {QColor(0xe9, 0xb4, 0x6e), QColor(0xd9, 0x95, 0x4c), QColor(0xc0, 0x77, 0x38),
                             QColor(0x9a, 0x58, 0x2a)};
    for (int i = 0; i < 4; ++i) {
        // The bases are 0.55, 0.66, 0.77 and 0.88, so each layer starts lower than the one before
        // and must be painted after it to overlap it.
        const double base = 0.55 + 0.11 * i;
        p.fillPath(Ridge(w, h, base, {{0.07, 1.5 + i * 0.7, i * 1.3}, {0.02, 4.0 + i, i * 0.5}}), layers[i]);
    }
}

void PaintLabel(QPainter& p, const QString& text, double w, double h) {
    QFont font(QStringLiteral("DejaVu Sans"));
    // The text is 1/22 of the shorter side but never under 11 pixels: 1600 x 1200 gives 54.
    font.setPixelSize(std::max(11, static_cast<int>(std::min(w, h) / 22)));
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    const double pad = metrics.height() * 0.4;
    // The box is the text plus one pad on each side and half a pad above and below. It ends one
    // pad from the right edge and two from the bottom.
    const QRectF box(w - metrics.horizontalAdvance(text) - 3 * pad, h - metrics.height() - 3 * pad,
                     metrics.horizontalAdvance(text) + 2 * pad, metrics.height() + pad);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 120));
    p.drawRoundedRect(box, pad, pad);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, text);
}

using Painter = void (*)(QPainter&, double, double);

// The name is the key used in file names and the title is the text on the label.
struct Motif {
    const char* name;
    const char* title;
    Painter paint;
};

// A new motif needs only a row here, with a name of lower-case letters, since the file name
// pattern accepts nothing else.
constexpr Motif Motifs[] = {
    {"aurora", "Aurora", PaintAurora},
    {"sunset", "Sunset", PaintSunset},
    {"lighthouse", "Lighthouse", PaintLighthouse},
    {"tiles", "Tiles", PaintTiles},
    {"bubbles", "Bubbles", PaintBubbles},
    {"kite", "Kite", PaintKite},
    {"dunes", "Dunes", PaintDunes},
};

const Motif* FindMotif(const QString& name) {
    for (const Motif& m : Motifs)
        if (name == QLatin1String(m.name)) return &m;
    return nullptr;
}

}  // namespace

// Takes names such as kite-640x480.gif, which gives kite, 640, 480 and gif. Each side has 2 to 5
// digits without a leading zero, so it lies between 10 and 99999 and toInt cannot fail.
std::optional<DemoPicture> ParseDemoName(const QString& fileName) {
    static const QRegularExpression pattern(
        QStringLiteral("^([a-z]+)-([1-9][0-9]{1,4})x([1-9][0-9]{1,4})\\.(jpg|png|bmp|gif)$"));
    const auto match = pattern.match(fileName);
    if (!match.hasMatch() || !FindMotif(match.captured(1))) return std::nullopt;
    return DemoPicture{match.captured(1), match.captured(2).toInt(), match.captured(3).toInt(),
                       match.captured(4).toLatin1()};
}

QImage RenderDemo(const DemoPicture& demo) {
    QImage image(demo.width, demo.height, QImage::Format_RGB32);
    // A new QImage holds uninitialised memory, so it is filled before painting.
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const Motif* motif = FindMotif(demo.motif);
    if (motif) motif->paint(p, demo.width, demo.height);
    // A parsed name always has a motif; a DemoPicture filled in by other means may not, and then
    // becomes a black picture labelled with the name it carries.
    const QString title = motif ? QLatin1String(motif->title) : demo.motif;
    PaintLabel(p, QStringLiteral("%1  %2 \u00d7 %3").arg(title).arg(demo.width).arg(demo.height), demo.width,
               demo.height);
    return image;
}

QByteArray EncodeDemo(const DemoPicture& demo, const QImage& image) {
    // Qt has no GIF writer, so this format takes its own encoder.
    if (demo.format == "gif") return EncodeGif(image);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Only JPEG gets a set quality; -1 leaves the choice to Qt's writer. A failed save returns no
    // bytes.
    const int quality = demo.format == "jpg" ? 90 : -1;
    if (!image.save(&buffer, demo.format.constData(), quality)) return {};
    return bytes;
}

}  // namespace vantrel::generator

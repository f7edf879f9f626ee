#include "display/decoders/wmf_decoder.h"

#include "display/decoders/contained_call.h"
#include "display/decoders/render_limits.h"
#include "display/decoders/svg_raster.h"

#include <QFile>
#include <QFileInfo>

#include <libwmf/api.h>
#include <libwmf/ipa.h>
#include <libwmf/svg.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace vantrel {

namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr qsizetype kPlaceableHeaderBytes = 22;
constexpr qsizetype kStandardHeaderBytes = 18;
constexpr std::uint16_t kEndRecord = 0x0000;
constexpr double kScreenDpi = 96.0;  // metafile units per inch become screen pixels at this rate

std::uint16_t Le16(const QByteArray& bytes, qsizetype at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1])
                                                                                 << 8);
}

std::uint32_t Le32(const QByteArray& bytes, qsizetype at) {
    return static_cast<std::uint32_t>(Le16(bytes, at)) | static_cast<std::uint32_t>(Le16(bytes, at + 2)) << 16;
}

// libwmf needs outline fonts for the standard PostScript names, or it refuses every metafile, even
// one without text. The metric-compatible free families stand in for them; the table is built once
// from the font files present and never changes afterwards.
class WmfFontMap {
public:
    static const WmfFontMap& Instance() {
        static const WmfFontMap map;
        return map;
    }
    bool Empty() const { return mappings.size() <= 1; }
    wmfMapping* Mappings() const { return const_cast<wmfMapping*>(mappings.data()); }

private:
    WmfFontMap() {
        static const char* const kDirs[] = {
            "/usr/share/fonts/truetype/liberation", "/usr/share/fonts/truetype/liberation2",
            "/usr/share/fonts/truetype/dejavu",     "/usr/share/fonts/TTF",
            "/usr/share/fonts/liberation",          "/usr/share/fonts/dejavu",
        };
        struct Face {
            const char* psName;
            std::initializer_list<const char*> files;
        };
        const Face faces[] = {
            {"Times-Roman", {"LiberationSerif-Regular.ttf", "DejaVuSerif.ttf"}},
            {"Times-Italic", {"LiberationSerif-Italic.ttf", "DejaVuSerif-Italic.ttf"}},
            {"Times-Bold", {"LiberationSerif-Bold.ttf", "DejaVuSerif-Bold.ttf"}},
            {"Times-BoldItalic", {"LiberationSerif-BoldItalic.ttf", "DejaVuSerif-BoldItalic.ttf"}},
            {"Helvetica", {"LiberationSans-Regular.ttf", "DejaVuSans.ttf"}},
            {"Helvetica-Oblique", {"LiberationSans-Italic.ttf", "DejaVuSans-Oblique.ttf"}},
            {"Helvetica-Bold", {"LiberationSans-Bold.ttf", "DejaVuSans-Bold.ttf"}},
            {"Helvetica-BoldOblique", {"LiberationSans-BoldItalic.ttf", "DejaVuSans-BoldOblique.ttf"}},
            {"Courier", {"LiberationMono-Regular.ttf", "DejaVuSansMono.ttf"}},
            {"Courier-Oblique", {"LiberationMono-Italic.ttf", "DejaVuSansMono-Oblique.ttf"}},
            {"Courier-Bold", {"LiberationMono-Bold.ttf", "DejaVuSansMono-Bold.ttf"}},
            {"Courier-BoldOblique", {"LiberationMono-BoldItalic.ttf", "DejaVuSansMono-BoldOblique.ttf"}},
            {"Symbol", {"DejaVuSans.ttf", "LiberationSans-Regular.ttf"}},
            {"ZapfDingbats", {"DejaVuSans.ttf", "LiberationSans-Regular.ttf"}},
        };
        for (const Face& face : faces) {
            const QByteArray file = Find(kDirs, face.files);
            if (file.isEmpty()) continue;
            names.push_back(face.psName);
            paths.push_back(file);
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            wmfMapping mapping{};
            mapping.name = names[i].data();
            mapping.mapping = paths[i].data();
            mappings.push_back(mapping);
        }
        mappings.push_back(wmfMapping{});  // the list's end
    }

    template <std::size_t N>
    static QByteArray Find(const char* const (&dirs)[N], std::initializer_list<const char*> files) {
        for (const char* file : files)
            for (const char* dir : dirs) {
                const QString path = QString::fromLatin1(dir) + u'/' + QString::fromLatin1(file);
                if (QFileInfo::exists(path)) return QFile::encodeName(path);
            }
        return {};
    }

    std::vector<QByteArray> names;
    std::vector<QByteArray> paths;
    std::vector<wmfMapping> mappings;
};

// libwmf's SVG device writes each colour as the nearest of the SVG colour names ((240, 140, 20)
// becomes "darkorange"). Every drawing call of that device is wrapped: the SVG goes to a stream of
// ours, and what a call wrote has its colour names replaced by the exact colours it drew with.
struct Colours {
    wmfRGB fill{};
    wmfRGB stroke{};
};

Colours ColoursOf(const wmfDrawText_t* d) { return {d->dc->textcolor, d->dc->textcolor}; }
Colours ColoursOf(const wmfFlood_t* d) { return {d->color, d->color}; }
Colours ColoursOf(const wmfDrawPixel_t* d) { return {d->color, d->color}; }
template <typename Data>
Colours ColoursOf(const Data* d) {
    Colours colours;
    if (d->dc->brush) colours.fill = d->dc->brush->lbColor;
    if (d->dc->pen) colours.stroke = d->dc->pen->lopnColor;
    return colours;
}

// In text[from...], the value of each "fill:" and "stroke:" that is a colour name becomes the
// exact colour ("none" and references stay).
void WriteExactColours(QByteArray& text, qsizetype from, const Colours& colours) {
    for (const auto& [key, rgb] : {std::pair{QByteArrayView("fill:"), colours.fill}, {"stroke:", colours.stroke}}) {
        const QByteArray exact =
            QByteArray("#") + QByteArray::number(rgb.r << 16 | rgb.g << 8 | rgb.b, 16).rightJustified(6, '0');
        for (qsizetype at = text.indexOf(key, from); at >= 0; at = text.indexOf(key, at + 1)) {
            const qsizetype start = at + key.size();
            qsizetype end = start;
            while (end < text.size() && text[end] >= 'a' && text[end] <= 'z') ++end;
            if (end == start || QByteArrayView(text).sliced(start, end - start) == "none") continue;
            text.replace(start, end - start, exact);
        }
    }
}

// The SVG device's own calls, as wmf_svg_function set them up (the same for every session).
wmfFunctionReference svgDevice{};

// The number of attribute `name` ("x", "width", ...) or style property (name ending in ':') in
// element; NaN when absent. `at` is where it stands.
double Number(const QByteArray& element, const QByteArray& name, qsizetype* at = nullptr, qsizetype* length = nullptr) {
    const QByteArray key = name.endsWith(':') ? name : " " + name + "=\"";
    qsizetype start = element.indexOf(key);
    if (start < 0) return std::nan("");
    start += key.size();
    qsizetype end = start;
    while (end < element.size() && (std::isdigit(uchar(element[end])) || element[end] == '.' || element[end] == '-'))
        ++end;
    bool ok = false;
    const double value = element.mid(start, end - start).toDouble(&ok);
    if (at) *at = start;
    if (length) *length = end - start;
    return ok ? value : std::nan("");
}

// A rectangle with its edges on whole pixels and its outline a whole number of pixels wide, as the
// metafile's own device draws it. Qt's SVG renderer always smooths edges, so an edge between pixels
// and every corner of a stroked outline would come out as a blend of the fill, the outline and
// what lies beside: the outline becomes four filled strips and the inside one filled rectangle,
// all on whole pixels.
QByteArray SnappedRectangle(const QByteArray& element) {
    const double x = Number(element, "x"), y = Number(element, "y");
    const double w = Number(element, "width"), h = Number(element, "height");
    const qsizetype styleAt = element.indexOf("style=\"");
    const qsizetype styleEnd = styleAt < 0 ? -1 : element.indexOf('"', styleAt + 7);
    if (std::isnan(x) || std::isnan(y) || std::isnan(w) || std::isnan(h) || styleEnd < 0) return element;
    QByteArray style = element.mid(styleAt + 7, styleEnd - styleAt - 7);
    const qsizetype strokeAt = style.indexOf("stroke:#");
    double pen = strokeAt < 0 ? 0.0 : Number(element, "stroke-width:");
    pen = std::isnan(pen) || pen <= 0.0 ? 0.0 : std::max(1.0, std::round(pen));
    const double left = std::round(x - pen / 2), right = std::round(x + w + pen / 2);
    const double top = std::round(y - pen / 2), bottom = std::round(y + h + pen / 2);
    const auto rect = [](double l, double t, double r, double b, const QByteArray& fill) {
        if (r <= l || b <= t) return QByteArray();
        return "<rect x=\"" + QByteArray::number(l) + "\" y=\"" + QByteArray::number(t) + "\" width=\"" +
               QByteArray::number(r - l) + "\" height=\"" + QByteArray::number(b - t) + "\" style=\"" + fill +
               "\" />\n";
    };
    QByteArray out;
    if (pen > 0.0) {
        const QByteArray outline = "fill:" + style.mid(strokeAt + 7, 7) + "; stroke:none";
        style.replace(strokeAt, 14, "stroke:none");
        out += rect(left + pen, top + pen, right - pen, bottom - pen, style);
        out += rect(left, top, right, top + pen, outline);
        out += rect(left, bottom - pen, right, bottom, outline);
        out += rect(left, top + pen, left + pen, bottom - pen, outline);
        out += rect(right - pen, top + pen, right, bottom - pen, outline);
    } else {
        out += rect(left, top, right, bottom, style);
    }
    return out;
}

template <auto Call, typename Data>
void ExactColourCall(wmfAPI* api, Data* data) {
    QByteArray& text = *static_cast<QByteArray*>(WMF_SVG_GetData(api)->out->context);
    const qsizetype from = text.size();
    (svgDevice.*Call)(api, data);
    WriteExactColours(text, from, ColoursOf(data));
    if constexpr (std::is_same_v<Data, wmfDrawRectangle_t>) {
        const qsizetype at = text.indexOf("<rect", from);
        if (data->width == 0 && data->height == 0 && at >= 0 && text.indexOf("<rect", at + 1) < 0) {
            const QByteArray snapped = SnappedRectangle(text.sliced(at));
            text.truncate(at);
            text.append(snapped);
        }
    }
}

void ExactColourSvgFunction(wmfAPI* api) {
    wmf_svg_function(api);
    auto* device = static_cast<wmfFunctionReference*>(api->function_reference);
    if (!device) return;
    static std::once_flag once;
    std::call_once(once, [device] { svgDevice = *device; });
    using F = wmfFunctionReference;
    device->flood_interior = ExactColourCall<&F::flood_interior, wmfFlood_t>;
    device->flood_exterior = ExactColourCall<&F::flood_exterior, wmfFlood_t>;
    device->draw_pixel = ExactColourCall<&F::draw_pixel, wmfDrawPixel_t>;
    device->draw_pie = ExactColourCall<&F::draw_pie, wmfDrawArc_t>;
    device->draw_chord = ExactColourCall<&F::draw_chord, wmfDrawArc_t>;
    device->draw_arc = ExactColourCall<&F::draw_arc, wmfDrawArc_t>;
    device->draw_ellipse = ExactColourCall<&F::draw_ellipse, wmfDrawArc_t>;
    device->draw_line = ExactColourCall<&F::draw_line, wmfDrawLine_t>;
    device->poly_line = ExactColourCall<&F::poly_line, wmfPolyLine_t>;
    device->draw_polygon = ExactColourCall<&F::draw_polygon, wmfPolyLine_t>;
    device->draw_polypolygon = ExactColourCall<&F::draw_polypolygon, wmfPolyPoly_t>;
    device->draw_rectangle = ExactColourCall<&F::draw_rectangle, wmfDrawRectangle_t>;
    device->draw_text = ExactColourCall<&F::draw_text, wmfDrawText_t>;
    device->region_frame = ExactColourCall<&F::region_frame, wmfPolyRectangle_t>;
    device->region_paint = ExactColourCall<&F::region_paint, wmfPolyRectangle_t>;
}

int AppendText(char* text, void* context) {
    static_cast<QByteArray*>(context)->append(text);
    return 0;
}

int ClearText(void* context) {
    static_cast<QByteArray*>(context)->clear();
    return 0;
}

// One libwmf session over bytes held by the caller, writing SVG; destroyed with everything libwmf
// allocated for it.
class WmfSession {
public:
    explicit WmfSession(const QByteArray& bytes) {
        wmfAPI_Options options{};
        options.function = ExactColourSvgFunction;
        unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
        const WmfFontMap& fonts = WmfFontMap::Instance();
        if (!fonts.Empty()) {
            options.font.ps = fonts.Mappings();
            flags |= WMF_OPT_FONTMAP;
        }
        if (wmf_api_create(&api, flags, &options) != wmf_E_None) return;
        // libwmf only reads the metafile, though its signature is not const.
        auto* data = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.constData()));
        opened = wmf_mem_open(api, data, static_cast<long>(bytes.size())) == wmf_E_None;
        if (opened) scanned = wmf_scan(api, 0, &box) == wmf_E_None;
    }
    ~WmfSession() {
        if (!api) return;
        if (opened) wmf_mem_close(api);
        wmf_api_destroy(api);
    }
    WmfSession(const WmfSession&) = delete;
    WmfSession& operator=(const WmfSession&) = delete;

    // The size at screen resolution; invalid when the scan failed.
    QSize DisplaySize() {
        if (!scanned) return {};
        unsigned int w = 0;
        unsigned int h = 0;
        if (wmf_display_size(api, &w, &h, kScreenDpi, kScreenDpi) != wmf_E_None) return {};
        if (w == 0 || h == 0 || w > unsigned(kMaxRenderSide) || h > unsigned(kMaxRenderSide)) return {};
        return QSize(int(w), int(h));
    }

    // The metafile as an SVG document of the given size; empty on failure.
    QByteArray PlayToSvg(QSize size) {
        if (!scanned) return {};
        wmf_svg_t* device = WMF_SVG_GetData(api);
        QByteArray text;
        wmfStream stream{&text, AppendText, ClearText};
        device->out = &stream;
        device->bbox = box;
        device->width = unsigned(size.width());
        device->height = unsigned(size.height());
        device->Description = const_cast<char*>("");
        device->flags |= WMF_SVG_INLINE_IMAGES;
        const bool played = wmf_play(api, 0, &box) == wmf_E_None;
        device->out = nullptr;
        if (!played) return {};
        return text;
    }

private:
    wmfAPI* api = nullptr;
    bool opened = false;
    bool scanned = false;
    wmfD_Rect box{};
};

}  // namespace

bool WmfDecoder::HasSoundStructure(const QByteArray& bytes) {
    qsizetype at = 0;
    if (bytes.size() >= 4 && Le32(bytes, 0) == kPlaceableKey) at = kPlaceableHeaderBytes;
    if (bytes.size() < at + kStandardHeaderBytes) return false;
    const qsizetype headerWords = Le16(bytes, at + 2);
    if (headerWords != 9) return false;
    at += headerWords * 2;
    while (at < bytes.size()) {
        if (bytes.size() - at < 6) return false;
        const qint64 recordBytes = qint64(Le32(bytes, at)) * 2;
        if (recordBytes < 6 || recordBytes > bytes.size() - at) return false;
        if (Le16(bytes, at + 4) == kEndRecord) return true;
        at += recordBytes;
    }
    return at == bytes.size();
}

namespace {

// libwmf allocates its record buffer by the header's largest-record field, which a broken file may
// set to gigabytes. The bytes with that field set to the largest record they really hold (sound
// structure assumed); the bytes themselves when it is right.
QByteArray WithTrueMaxRecord(const QByteArray& bytes) {
    qsizetype at = bytes.size() >= 4 && Le32(bytes, 0) == kPlaceableKey ? kPlaceableHeaderBytes : 0;
    const qsizetype header = at;
    std::uint32_t largest = 0;  // in 16-bit words
    for (at += kStandardHeaderBytes; bytes.size() - at >= 6;) {
        const std::uint32_t words = Le32(bytes, at);
        if (words < 3 || qint64(words) * 2 > bytes.size() - at) break;
        largest = std::max(largest, words);
        if (Le16(bytes, at + 4) == kEndRecord) break;
        at += qsizetype(words) * 2;
    }
    constexpr qsizetype kMaxRecordAt = 12;  // within the standard header
    if (Le32(bytes, header + kMaxRecordAt) == largest) return bytes;
    QByteArray corrected = bytes;
    for (int i = 0; i < 4; ++i) corrected[header + kMaxRecordAt + i] = char((largest >> (8 * i)) & 0xFF);
    return corrected;
}

}  // namespace

QSize WmfDecoder::ScanSize(const QByteArray& bytes) {
    const QByteArray sound = WithTrueMaxRecord(bytes);
    return WmfSession(sound).DisplaySize();
}

QByteArray WmfDecoder::ConvertToSvg(const QByteArray& bytes, QSize natural) {
    const QByteArray sound = WithTrueMaxRecord(bytes);
    return WmfSession(sound).PlayToSvg(natural);
}

// libwmf runs apart from the program, for the scan as for the play: a broken file may crash, hang
// or leak in it.
QSize WmfDecoder::ReadSize(const QByteArray& bytes) const {
    if (!HasSoundStructure(bytes)) return {};
    const std::optional<QByteArray> answer = CallContained([&] {
        const QSize size = ScanSize(bytes);
        const std::int32_t sides[2] = {size.width(), size.height()};
        return QByteArray(reinterpret_cast<const char*>(sides), sizeof sides);
    });
    if (!answer || answer->size() != 2 * qsizetype(sizeof(std::int32_t))) return {};
    std::int32_t sides[2];
    std::memcpy(sides, answer->constData(), sizeof sides);
    const QSize size(sides[0], sides[1]);
    return IsRenderableSize(size) ? size : QSize();
}

QImage WmfDecoder::Render(const QByteArray& bytes, QSize, QSize target) const {
    const QSize size = ClampRenderSize(target);
    if (size.isEmpty() || !HasSoundStructure(bytes)) return {};
    // Played at the size drawn, so that the rectangles' edges fall on the raster's pixels.
    const std::optional<QByteArray> svg = CallContained([&] { return ConvertToSvg(bytes, size); });
    if (!svg) return {};
    // Drawn as the metafile's own device draws it: edges on whole pixels, not blended.
    return RenderSvg(*svg, size, false);
}

}  // namespace vantrel

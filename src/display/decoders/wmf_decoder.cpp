#include "display/decoders/wmf_decoder.h"

#include "display/decoders/contained_call.h"
#include "display/decoders/render_limits.h"
#include "display/decoders/svg_raster.h"

#include <QFile>
#include <QFileInfo>

#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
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

// One libwmf session over bytes held by the caller, writing SVG; destroyed with everything libwmf
// allocated for it.
class WmfSession {
public:
    explicit WmfSession(const QByteArray& bytes) {
        wmfAPI_Options options{};
        options.function = wmf_svg_function;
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
        device->out = wmf_stream_create(api, nullptr);
        if (!device->out) return {};
        device->bbox = box;
        device->width = unsigned(size.width());
        device->height = unsigned(size.height());
        device->Description = const_cast<char*>("");
        device->flags |= WMF_SVG_INLINE_IMAGES;
        const bool played = wmf_play(api, 0, &box) == wmf_E_None;
        char* text = nullptr;
        unsigned long length = 0;
        wmf_stream_destroy(api, device->out, &text, &length);  // the text stays libwmf's
        device->out = nullptr;
        if (!played || !text) return {};
        return QByteArray(text, qsizetype(length));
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

QImage WmfDecoder::Render(const QByteArray& bytes, QSize natural, QSize target) const {
    const QSize size = ClampRenderSize(target);
    if (size.isEmpty() || !HasSoundStructure(bytes)) return {};
    const std::optional<QByteArray> svg = CallContained([&] { return ConvertToSvg(bytes, natural); });
    if (!svg) return {};
    return RenderSvg(*svg, size);
}

}  // namespace vantrel

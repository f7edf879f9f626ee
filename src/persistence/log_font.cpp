#include "persistence/log_font.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantrel {

namespace {

// Byte offsets in the stored record.
constexpr int HeightAt = 0;
constexpr int WidthAt = 4;
constexpr int EscapementAt = 8;
constexpr int OrientationAt = 12;
constexpr int WeightAt = 16;
constexpr int ItalicAt = 20;
constexpr int UnderlineAt = 21;
constexpr int StrikeOutAt = 22;
constexpr int CharSetAt = 23;
constexpr int OutPrecisionAt = 24;
constexpr int ClipPrecisionAt = 25;
constexpr int QualityAt = 26;
constexpr int PitchAndFamilyAt = 27;
constexpr int FaceAt = 28;
static_assert(FaceAt + LogFont::FaceSize == LogFont::RecordSize);

// A stored record may hold any height; larger than any screen is garbage, and would make the
// font engine render enormous glyphs.
constexpr int MaxPixelSize = 8192;

void PutInt(char* record, int at, std::int32_t value) { qToLittleEndian<qint32>(value, record + at); }
std::int32_t GetInt(const char* record, int at) { return qFromLittleEndian<qint32>(record + at); }

// Record weights run 100 (thin) .. 900 (black) like Qt's; anything between snaps to the nearest
// hundred.
QFont::Weight ToQtWeight(std::int32_t weight) {
    if (weight == 0) return QFont::Normal;
    // In 64 bits: a stored weight near the int limit must not overflow on the way.
    const auto hundreds = static_cast<int>(std::clamp<std::int64_t>((std::int64_t{weight} + 50) / 100, 1, 9));
    return static_cast<QFont::Weight>(hundreds * 100);
}

// The pixel size whose cell (ascent + descent) is about `cellHeight` pixels. Glyph metrics scale
// nearly linearly with the size, so one measurement at the cell height itself gives the ratio.
int PixelSizeForCell(QFont font, int cellHeight) {
    font.setPixelSize(cellHeight);
    const QFontMetrics metrics(font);
    const int measured = metrics.ascent() + metrics.descent();
    if (measured <= 0) return cellHeight;
    const double size = static_cast<double>(cellHeight) * cellHeight / measured;
    return std::max(1, static_cast<int>(std::lround(size)));
}

}  // namespace

LogFont LogFont::DefaultCaptionFont() {
    LogFont font;
    font.lfHeight = 14;
    font.SetFaceName(QStringLiteral("Arial"));
    return font;
}

QByteArray LogFont::ToBytes() const {
    QByteArray bytes(RecordSize, '\0');
    char* record = bytes.data();
    PutInt(record, HeightAt, lfHeight);
    PutInt(record, WidthAt, lfWidth);
    PutInt(record, EscapementAt, lfEscapement);
    PutInt(record, OrientationAt, lfOrientation);
    PutInt(record, WeightAt, lfWeight);
    record[ItalicAt] = static_cast<char>(lfItalic);
    record[UnderlineAt] = static_cast<char>(lfUnderline);
    record[StrikeOutAt] = static_cast<char>(lfStrikeOut);
    record[CharSetAt] = static_cast<char>(lfCharSet);
    record[OutPrecisionAt] = static_cast<char>(lfOutPrecision);
    record[ClipPrecisionAt] = static_cast<char>(lfClipPrecision);
    record[QualityAt] = static_cast<char>(lfQuality);
    record[PitchAndFamilyAt] = static_cast<char>(lfPitchAndFamily);
    std::memcpy(record + FaceAt, lfFaceName.data(), FaceSize);
    return bytes;
}

std::optional<LogFont> LogFont::FromBytes(const QByteArray& bytes) {
    if (bytes.size() != RecordSize) return std::nullopt;
    const char* record = bytes.constData();
    LogFont font;
    font.lfHeight = GetInt(record, HeightAt);
    font.lfWidth = GetInt(record, WidthAt);
    font.lfEscapement = GetInt(record, EscapementAt);
    font.lfOrientation = GetInt(record, OrientationAt);
    font.lfWeight = GetInt(record, WeightAt);
    font.lfItalic = static_cast<std::uint8_t>(record[ItalicAt]);
    font.lfUnderline = static_cast<std::uint8_t>(record[UnderlineAt]);
    font.lfStrikeOut = static_cast<std::uint8_t>(record[StrikeOutAt]);
    font.lfCharSet = static_cast<std::uint8_t>(record[CharSetAt]);
    font.lfOutPrecision = static_cast<std::uint8_t>(record[OutPrecisionAt]);
    font.lfClipPrecision = static_cast<std::uint8_t>(record[ClipPrecisionAt]);
    font.lfQuality = static_cast<std::uint8_t>(record[QualityAt]);
    font.lfPitchAndFamily = static_cast<std::uint8_t>(record[PitchAndFamilyAt]);
    std::memcpy(font.lfFaceName.data(), record + FaceAt, FaceSize);
    return font;
}

QString LogFont::FaceName() const {
    // A stored face need not be terminated: never read past the 32 bytes.
    const auto end = std::find(lfFaceName.begin(), lfFaceName.end(), '\0');
    return QString::fromLocal8Bit(lfFaceName.data(), static_cast<qsizetype>(end - lfFaceName.begin()));
}

void LogFont::SetFaceName(const QString& face) {
    QByteArray bytes = face.toLocal8Bit();
    if (bytes.size() > FaceSize - 1) {
        // Keep the terminator, and do not cut a multi-byte character in half.
        qsizetype size = FaceSize - 1;
        while (size > 0 && (static_cast<unsigned char>(bytes[size]) & 0xC0) == 0x80) --size;
        bytes.truncate(size);
    }
    lfFaceName.fill('\0');
    std::memcpy(lfFaceName.data(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QFont LogFont::ToQFont() const {
    QFont font;
    const QString face = FaceName();
    if (!face.isEmpty()) font.setFamily(face);
    font.setWeight(ToQtWeight(lfWeight));
    font.setItalic(lfItalic != 0);
    font.setUnderline(lfUnderline != 0);
    font.setStrikeOut(lfStrikeOut != 0);
    if (lfHeight < 0) {
        font.setPixelSize(lfHeight < -MaxPixelSize ? MaxPixelSize : -lfHeight);
    } else if (lfHeight > 0) {
        font.setPixelSize(PixelSizeForCell(font, std::min(lfHeight, MaxPixelSize)));
    }
    // 0 keeps the default size.
    return font;
}

LogFont LogFont::FromQFont(const QFont& font) {
    LogFont record;
    // A font chosen by point size gets the pixel height it has on this screen.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    record.lfHeight = -pixels;
    record.lfWeight = static_cast<std::int32_t>(font.weight());
    record.lfItalic = font.italic() ? 1 : 0;
    record.lfUnderline = font.underline() ? 1 : 0;
    record.lfStrikeOut = font.strikeOut() ? 1 : 0;
    record.SetFaceName(font.family());
    return record;
}

}  // namespace vantrel

#pragma once

#include <QByteArray>
#include <QFont>

#include <array>
#include <cstdint>
#include <optional>

namespace vantrel {

// The stored form of a font: the 60-byte little-endian font record (height, width, escapement,
// orientation, weight as 32-bit signed; italic, underline, strike-out, character set, output
// precision, clip precision, quality, pitch and family as bytes; a 32-byte zero-terminated face).
struct LogFont {
    static constexpr int RecordSize = 60;
    static constexpr int FaceSize = 32;

    std::int32_t lfHeight = 0;  // < 0: character height in pixels; > 0: cell height
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;  // 0 = normal, 400 normal, 700 bold
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    std::array<char, FaceSize> lfFaceName{};

    // Height 14, face "Arial", all else 0: the caption font before any is stored.
    static LogFont DefaultCaptionFont();

    QByteArray ToBytes() const;
    // Nothing unless exactly RecordSize bytes.
    static std::optional<LogFont> FromBytes(const QByteArray& bytes);

    QString FaceName() const;
    void SetFaceName(const QString& face);

    // The one conversion to and from Qt's font.
    QFont ToQFont() const;
    static LogFont FromQFont(const QFont& font);

    friend bool operator==(const LogFont&, const LogFont&) = default;
};

}  // namespace vantrel

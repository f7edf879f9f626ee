/*
 * Converts between raw bytes and QString so that decoding and then encoding gives the same bytes
 * back. Decoding tries two whole-string shortcuts, plain ASCII and valid UTF-8, and only then
 * walks sequence by sequence, escaping the bytes that fit none. Encoding reverses this unit by
 * unit.
 */
#include "platform/file_name_bytes.h"

#include <QUtf8StringView>

#include <cstdint>

namespace vantrel {

namespace {

// Bytes 0x80 to 0xFF become U+DC80 to U+DCFF. Valid UTF-8 never decodes to a lone surrogate, so an
// escape cannot be mistaken for real text.
constexpr char16_t EscapeBase = 0xDC00;

bool IsAscii(QByteArrayView bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at `at` and its code point; 0 when it is not one.
int ValidSequence(QByteArrayView bytes, qsizetype at, char32_t& point) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    int length = 0;
    char32_t minimum = 0;
    // 0x80 to 0xBF only continue a sequence, and 0xC0 and 0xC1 could only start overlong forms, so
    // none of them leads.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, point = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, point = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, point = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop, which would otherwise read past the end of a cut-off sequence.
    if (at + length > bytes.size()) return 0;
    for (int i = 1; i < length; ++i) {
        if (!IsContinuation(byte(at + i))) return 0;
        // Each continuation byte adds six bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
        point = (point << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and points past U+10FFFF are not valid UTF-8.
    if (point < minimum || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return 0;
    return length;
}

void AppendUtf8(QByteArray& out, char32_t point) {
    if (point < 0x80) {
        out.append(static_cast<char>(point));
    } else if (point < 0x800) {
        out.append(static_cast<char>(0xC0 | (point >> 6)));
        out.append(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        out.append(static_cast<char>(0xE0 | (point >> 12)));
        out.append(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
        out.append(static_cast<char>(0xF0 | (point >> 18)));
        out.append(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
        out.append(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (point & 0x3F)));
    }
}

}  // namespace

QString DecodeBytes(QByteArrayView bytes) {
    if (IsAscii(bytes)) return QString::fromLatin1(bytes);
    if (QUtf8StringView(bytes.data(), bytes.size()).isValidUtf8()) return QString::fromUtf8(bytes);
    QString text;
    text.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        char32_t point = 0;
        const int length = ValidSequence(bytes, at, point);
        if (length == 0) {
            const auto c = static_cast<unsigned char>(bytes[at]);
            // Only one byte is consumed, so a valid sequence right after it is still found: E2 82
            // 41 becomes U+DCE2, U+DC82, "A".
            text.append(c < 0x80 ? QChar(c) : QChar(static_cast<char16_t>(EscapeBase + c)));
            ++at;
            continue;
        }
        const char32_t points[1] = {point};
        text.append(QString::fromUcs4(points, 1));
        at += length;
    }
    return text;
}

QByteArray EncodeBytes(QStringView text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at].unicode();
        // Pairs are tested before escapes because the low half can lie in the escape range:
        // U+1F480 is D83D DC80.
        if (QChar::isHighSurrogate(unit) && at + 1 < text.size() && QChar::isLowSurrogate(text[at + 1].unicode())) {
            AppendUtf8(out, QChar::surrogateToUcs4(unit, text[at + 1].unicode()));
            ++at;
        } else if (unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF) {
            out.append(static_cast<char>(unit - EscapeBase));  // an escaped byte
        } else if (QChar::isSurrogate(unit)) {
            // Other lone surrogates have no UTF-8 form and become U+FFFD; DecodeBytes never
            // produces them.
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace vantrel

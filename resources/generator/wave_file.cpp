/*
 * Builds a whole sound file in memory from float samples: 44 header bytes, then two bytes a
 * sample. The numbers go through the two helpers, low byte first, so the result is the same
 * whatever the machine's byte order.
 */
#include "wave_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vantrel::generator {

namespace {

void PutU16(QByteArray& out, std::uint16_t v) {
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>(v >> 8));
}

void PutU32(QByteArray& out, std::uint32_t v) {
    PutU16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    PutU16(out, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

QByteArray EncodeWave(const std::vector<float>& samples, int sampleRate) {
    constexpr std::uint16_t Channels = 1;
    constexpr std::uint16_t BitsPerSample = 16;
    constexpr std::uint16_t BlockAlign = Channels * BitsPerSample / 8;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * BlockAlign);

    QByteArray out;
    out.reserve(static_cast<qsizetype>(44 + dataBytes));
    out.append("RIFF", 4);
    // This size leaves out "RIFF" and itself, hence 44 - 8 = 36; 100 samples make 200 data bytes
    // and 236 here.
    PutU32(out, 36 + dataBytes);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    PutU32(out, 16);
    PutU16(out, 1);  // PCM
    PutU16(out, Channels);
    PutU32(out, static_cast<std::uint32_t>(sampleRate));
    PutU32(out, static_cast<std::uint32_t>(sampleRate) * BlockAlign);
    PutU16(out, BlockAlign);
    PutU16(out, BitsPerSample);
    out.append("data", 4);
    PutU32(out, dataBytes);
    for (float s : samples) {
        const float clipped = std::clamp(s, -1.0f, 1.0f);
        // Scaling by 32767 keeps both ends within 16 bits: 1.0 gives 32767, -1.0 gives -32767, and
        // 0.5 (16383.5) rounds to 16384.
        const auto value = static_cast<std::int16_t>(std::lround(clipped * 32767.0f));
        PutU16(out, static_cast<std::uint16_t>(value));
    }
    return out;
}

}  // namespace vantrel::generator

#pragma once

#include <QByteArray>

#include <vector>

namespace vantrel::generator {

// A complete RIFF/WAVE file: mono, 16-bit PCM, the samples (nominally -1..1) clipped to full scale.
QByteArray EncodeWave(const std::vector<float>& samples, int sampleRate);

}  // namespace vantrel::generator

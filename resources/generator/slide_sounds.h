#pragma once

#include <vector>

namespace vantrel::generator {

// Sample rate of every built-in slide sound, in Hz.
constexpr int SlideSoundRate = 22050;

// The samples (-1..1, peak about -2 dBFS) of built-in slide sound 182..187 at SlideSoundRate;
// empty for any other id. The result is the same on every run.
std::vector<float> MakeSlideSound(int id);

}  // namespace vantrel::generator

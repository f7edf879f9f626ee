#include "slide_sounds.h"

#include "platform/resource_ids.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace vantrel::generator {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Rate = SlideSoundRate;

// Deterministic white noise in -1..1 (xorshift), so every build makes the same sounds.
class Noise {
public:
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state / 2147483648.0 - 1.0);
    }

private:
    std::uint32_t state = 0x9E3779B9u;
};

// Band-pass filter (0 dB peak) whose centre frequency may change on every sample.
class BandPass {
public:
    double Process(double x, double centreHz, double q) {
        const double w = 2 * Pi * std::clamp(centreHz, 20.0, Rate * 0.45) / Rate;
        const double alpha = std::sin(w) / (2 * q);
        const double a0 = 1 + alpha;
        const double y = (alpha * x - alpha * x2 + 2 * std::cos(w) * y1 - (1 - alpha) * y2) / a0;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

private:
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// Sound of `seconds` length whose sample at time t (seconds) comes from `sample`.
std::vector<float> Render(double seconds, const std::function<double(double)>& sample) {
    const auto count = static_cast<std::size_t>(seconds * Rate);
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(sample(static_cast<double>(i) / Rate));
    return out;
}

// Scales to a peak of 0.8 and fades the first and last 4 ms, so no sound starts or ends in a click.
std::vector<float> Finish(std::vector<float> s) {
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::abs(v));
    if (peak > 0)
        for (float& v : s) v *= 0.8f / peak;
    const std::size_t fade = std::min(s.size() / 2, static_cast<std::size_t>(0.004 * Rate));
    for (std::size_t i = 0; i < fade; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(fade);
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
    return s;
}

// A struck partial: sine of `hz` decaying by `decay` per second, from `onset` on.
double Partial(double t, double onset, double hz, double decay) {
    if (t < onset) return 0;
    const double u = t - onset;
    const double attack = std::min(1.0, u / 0.002);
    return attack * std::exp(-decay * u) * std::sin(2 * Pi * hz * u);
}

// Air rushing past: noise through a band that rises and falls, swelling and fading.
std::vector<float> Whoosh() {
    constexpr double Length = 0.75;
    Noise noise;
    BandPass a, b;
    return Finish(Render(Length, [&](double t) {
        const double p = t / Length;
        const double swell = std::pow(std::sin(Pi * p), 2) * (1 - 0.3 * p);
        const double centre = 250 + 1600 * std::pow(std::sin(Pi * p), 1.5);
        return swell * b.Process(a.Process(noise.Next(), centre, 1.2), centre, 1.2);
    }));
}

// Three bell strokes falling E6, C6, G5, each with the inharmonic partials of a small bell.
std::vector<float> Chimes() {
    constexpr double Notes[] = {1318.5, 1046.5, 784.0};
    constexpr double Onsets[] = {0.0, 0.14, 0.28};
    constexpr double Ratios[] = {1.0, 2.0, 2.76, 5.4};
    constexpr double Levels[] = {1.0, 0.35, 0.45, 0.15};
    constexpr double Decays[] = {3.0, 4.5, 6.0, 9.0};
    return Finish(Render(1.2, [&](double t) {
        double v = 0;
        for (int n = 0; n < 3; ++n)
            for (int k = 0; k < 4; ++k)
                v += (1.0 - 0.08 * n) * Levels[k] * Partial(t, Onsets[n], Notes[n] * Ratios[k], Decays[k]);
        return v;
    }));
}

// Two glasses touching: a bright clink and a softer, slightly higher answer.
std::vector<float> Glass() {
    constexpr double Partials[] = {2350, 3420, 5010, 6230};
    constexpr double Levels[] = {1.0, 0.6, 0.4, 0.25};
    constexpr double Decays[] = {9, 12, 16, 20};
    Noise noise;
    BandPass tick;
    return Finish(Render(0.55, [&](double t) {
        double v = 0;
        for (int k = 0; k < 4; ++k) {
            v += Levels[k] * Partial(t, 0.0, Partials[k], Decays[k]);
            v += 0.55 * Levels[k] * Partial(t, 0.11, Partials[k] * 1.06, Decays[k] * 1.2);
        }
        const double contact = (t < 0.004 || (t >= 0.11 && t < 0.114)) ? 0.8 : 0.0;
        return v + contact * tick.Process(noise.Next(), 6000, 0.7);
    }));
}

// A slide changer: motor hum under a clack out, the slide dropping, and a clunk in.
std::vector<float> Projector() {
    constexpr double Length = 1.0;
    constexpr double Clacks[] = {0.05, 0.38, 0.55};
    constexpr double ClackLevels[] = {1.0, 0.5, 0.9};
    Noise noise;
    BandPass body;
    return Finish(Render(Length, [&](double t) {
        const double fade = std::min({1.0, t / 0.08, (Length - t) / 0.15});
        const double flutter = 0.6 + 0.4 * std::sin(2 * Pi * 8 * t);
        double v = 0.12 * fade * flutter *
                   (std::sin(2 * Pi * 100 * t) + 0.5 * std::sin(2 * Pi * 200 * t) + 0.3 * std::sin(2 * Pi * 300 * t));
        double excite = 0;
        for (int k = 0; k < 3; ++k) {
            const double u = t - Clacks[k];
            if (u < 0 || u > 0.08) continue;
            excite += ClackLevels[k] * std::exp(-60 * u);
            v += 0.6 * ClackLevels[k] * std::exp(-25 * u) * std::sin(2 * Pi * 85 * u);
        }
        return v + excite * body.Process(noise.Next(), 1800, 1.5);
    }));
}

// A quick swish: a narrow noise band sweeping from high to low with a faint falling tone.
std::vector<float> Swishefx() {
    constexpr double Length = 0.32;
    Noise noise;
    BandPass band;
    double phase = 0;
    return Finish(Render(Length, [&](double t) {
        const double p = t / Length;
        const double env = std::min(1.0, t / 0.02) * std::pow(1 - p, 1.5);
        const double centre = 5000 * std::pow(0.15, p);
        phase += 2 * Pi * (1800 * std::pow(0.22, p)) / Rate;
        return env * (band.Process(noise.Next(), centre, 2.5) + 0.15 * std::sin(phase));
    }));
}

// A shutter: a sharp open click, the close click, then the ratchet of the film advance.
std::vector<float> Camera() {
    constexpr double Length = 0.45;
    Noise noise;
    BandPass click, ratchet;
    return Finish(Render(Length, [&](double t) {
        double v = 0;
        double excite = 0;
        for (double onset : {0.0, 0.09}) {
            const double u = t - onset;
            if (u < 0 || u > 0.05) continue;
            const double level = onset == 0.0 ? 1.0 : 0.8;
            excite += level * std::exp(-120 * u);
            v += 0.5 * level * std::exp(-90 * u) * std::sin(2 * Pi * 2600 * u);
        }
        v += excite * click.Process(noise.Next(), 3200, 3);
        if (t >= 0.18 && t < 0.42) {
            const double u = t - 0.18;
            const double tooth = std::fmod(u, 1.0 / 30);
            const double env = std::min({1.0, u / 0.02, (0.42 - t) / 0.03});
            v += 0.7 * env * std::exp(-200 * tooth) * ratchet.Process(noise.Next(), 900 + 1700 * u, 4);
        }
        return v;
    }));
}

}  // namespace

std::vector<float> MakeSlideSound(int id) {
    switch (id) {
        case WaveWhoosh: return Whoosh();
        case WaveChimes: return Chimes();
        case WaveGlass: return Glass();
        case WaveProjector: return Projector();
        case WaveSwishefx: return Swishefx();
        case WaveCamera: return Camera();
        default: return {};
    }
}

}  // namespace vantrel::generator

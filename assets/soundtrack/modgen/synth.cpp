#include "assets/soundtrack/modgen/synth.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

// xorshift32 with a fixed seed per sample: the same noise on every build.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    double next()
    { // -1 .. 1
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

private:
    uint32_t state_;
};

// Scales to a peak of \p peak (of full scale) and converts to 16-bit.
std::vector<int16_t> normalise(const std::vector<double>& signal, double peak)
{
    double largest = 1e-9;
    for (double v : signal) largest = std::max(largest, std::fabs(v));
    std::vector<int16_t> out(signal.size());
    for (size_t i = 0; i < signal.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(signal[i] / largest * peak * 32767.0));
    return out;
}

// One-pole filters, enough for shaping noise.
struct LowPass {
    double a, y = 0;
    LowPass(double cutoffHz, double rate) : a(1.0 - std::exp(-2.0 * pi * cutoffHz / rate)) {}
    double operator()(double x) { return y += a * (x - y); }
};
struct HighPass {
    LowPass low;
    HighPass(double cutoffHz, double rate) : low(cutoffHz, rate) {}
    double operator()(double x) { return x - low(x); }
};

// A drum: a sine falling in pitch from startHz to endHz over a hit of low-passed noise, driven
// into saturation and faded out over its last fadeSeconds, so that it ends without a step.
struct FallingDrum {
    double seconds, startHz, endHz;
    uint32_t rate;
    uint32_t noiseSeed;
    double hitCutoffHz = 1000.0;
    double pitchFallSeconds = 0.05; // time constants of the fall and the decays
    double bodyDecaySeconds = 0.2;
    double hitDecaySeconds = 0.01;
    double hitGain = 1.0;
    double drive = 1.0;
    double fadeSeconds = 0.02;
};

std::vector<double> fallingDrum(const FallingDrum& drum)
{
    size_t length = static_cast<size_t>(drum.seconds * drum.rate);
    std::vector<double> signal(length);
    Noise noise(drum.noiseSeed);
    LowPass hitFilter(drum.hitCutoffHz, drum.rate);
    double phase = 0;
    for (size_t i = 0; i < length; ++i) {
        double t = static_cast<double>(i) / drum.rate;
        double frequency = drum.endHz + (drum.startHz - drum.endHz) * std::exp(-t / drum.pitchFallSeconds);
        phase += 2.0 * pi * frequency / drum.rate;
        double body = std::sin(phase) * std::exp(-t / drum.bodyDecaySeconds);
        double hit = hitFilter(noise.next()) * std::exp(-t / drum.hitDecaySeconds) * drum.hitGain;
        double fadeTail = std::min(1.0, (drum.seconds - t) / drum.fadeSeconds);
        signal[i] = std::tanh(drum.drive * (body + hit)) * fadeTail;
    }
    return signal;
}

} // namespace

ItSample synthKick(double seconds, double startHz, double endHz)
{
    const uint32_t rate = 16000; // a kick has little above 5 kHz
    FallingDrum kick{seconds, startHz, endHz, rate, 0x6B1C4u};
    kick.hitCutoffHz = 3000.0;
    kick.pitchFallSeconds = 0.03;
    kick.bodyDecaySeconds = 0.16;
    kick.hitDecaySeconds = 0.003; // a click
    kick.hitGain = 0.8;
    kick.drive = 1.8;
    kick.fadeSeconds = 0.02;
    ItSample sample;
    sample.name = "kick";
    sample.data = normalise(fallingDrum(kick), 0.98);
    sample.c5Speed = rate;
    return sample;
}

ItSample synthSnare(double seconds)
{
    const uint32_t rate = 22050;
    size_t length = static_cast<size_t>(seconds * rate);
    std::vector<double> signal(length);
    Noise noise(0x5A4Eu);
    HighPass hiss(900.0, rate);
    LowPass soften(7000.0, rate);
    for (size_t i = 0; i < length; ++i) {
        double t = static_cast<double>(i) / rate;
        double body = 0.55 * std::sin(2 * pi * 180 * t) * std::exp(-t / 0.045) +
                      0.30 * std::sin(2 * pi * 330 * t) * std::exp(-t / 0.025);
        double rattle = soften(hiss(noise.next())) * (0.9 * std::exp(-t / 0.075));
        double fadeTail = std::min(1.0, (seconds - t) / 0.02);
        signal[i] = std::tanh(1.4 * (body + rattle)) * fadeTail;
    }
    ItSample sample;
    sample.name = "snare";
    sample.data = normalise(signal, 0.95);
    sample.sixteenBit = false;
    sample.c5Speed = rate;
    return sample;
}

ItSample synthMetalNoise(uint32_t length, uint32_t rate)
{
    // Six square oscillators at inharmonic ratios, as analogue hi-hats are made, over hiss.
    const double squares[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    std::vector<double> signal(length);
    Noise noise(0x4A7Bu);
    HighPass cut1(6000.0, rate), cut2(6000.0, rate);
    for (uint32_t i = 0; i < length; ++i) {
        double t = static_cast<double>(i) / rate;
        double metal = 0;
        for (double f : squares) metal += std::sin(2 * pi * f * 2.7 * t) > 0 ? 1.0 : -1.0;
        signal[i] = cut2(cut1(metal / 6.0 * 0.7 + noise.next() * 0.6));
    }
    ItSample sample;
    sample.name = "metal noise";
    sample.data = normalise(signal, 0.9);
    sample.sixteenBit = false;
    sample.c5Speed = rate;
    sample.loop = true;
    sample.pingPong = true;
    sample.loopBegin = 0;
    sample.loopEnd = length;
    return sample;
}

ItSample synthCrash(uint32_t attackLength, uint32_t loopLength, uint32_t rate)
{
    // Partials spread by a fixed rule between 400 Hz and 12 kHz, denser at the top, each with a
    // slow wobble of its own: the shimmer that tells a cymbal from a hat's fizz.
    constexpr int partialCount = 48;
    double frequency[partialCount], wobble[partialCount];
    Noise pick(0xC7A5u);
    for (int p = 0; p < partialCount; ++p) {
        double position = (p + 0.5 + 0.4 * pick.next()) / partialCount;
        frequency[p] = 400.0 * std::pow(30.0, std::sqrt(position));
        wobble[p] = 3.0 + 4.0 * (pick.next() + 1.0);
    }
    const uint32_t length = attackLength + loopLength;
    std::vector<double> signal(length);
    Noise noise(0xC2A5u);
    HighPass body(2500.0, rate), air(3500.0, rate);
    LowPass top(11000.0, rate);
    for (uint32_t i = 0; i < length; ++i) {
        double t = static_cast<double>(i) / rate;
        double metal = 0;
        for (int p = 0; p < partialCount; ++p)
            metal += std::sin(2 * pi * frequency[p] * t + 0.8 * std::sin(2 * pi * wobble[p] * t) + p);
        double hiss = air(noise.next());
        // The strike: a bright burst that settles into the ring within the attack.
        double strike = 1.0 + 0.8 * std::exp(-t / 0.03);
        signal[i] = top(body(strike * (metal / std::sqrt(partialCount) * 0.55 + hiss * 0.9)));
    }
    // Saturated to a low crest factor: a loud cymbal for its peak, which the mix needs.
    double rms = 0;
    for (double v : signal) rms += v * v;
    rms = std::sqrt(rms / length);
    for (double& v : signal) v = std::tanh(1.6 * v / rms);
    ItSample sample;
    sample.name = "crash";
    sample.data = normalise(signal, 0.95);
    sample.sixteenBit = false;
    sample.c5Speed = rate;
    sample.loop = true;
    sample.pingPong = true;
    sample.loopBegin = attackLength;
    sample.loopEnd = length;
    return sample;
}

ItSample synthBoom(double seconds, double startHz, double endHz, double drive, uint32_t rate)
{
    FallingDrum boom{seconds, startHz, endHz, rate, 0xB0B0u};
    boom.hitCutoffHz = 900.0;
    boom.pitchFallSeconds = 0.06;
    boom.bodyDecaySeconds = seconds * 0.4;
    boom.hitDecaySeconds = 0.012;
    boom.drive = drive;
    boom.fadeSeconds = 0.05;
    ItSample sample;
    sample.name = "boom";
    sample.data = normalise(fallingDrum(boom), 0.98);
    sample.sixteenBit = false;
    sample.c5Speed = rate;
    return sample;
}

ItSample synthLoop(const std::vector<Partial>& partials, uint32_t length, int rootCycles, double drive)
{
    std::vector<double> signal(length, 0.0);
    // Fixed phases spread by a simple rule: no randomness, no peaky waveform.
    for (size_t p = 0; p < partials.size(); ++p) {
        double phase = 2.0 * pi * std::fmod(static_cast<double>(p) * 0.618034, 1.0);
        for (uint32_t i = 0; i < length; ++i) {
            signal[i] +=
                partials[p].amplitude * std::sin(2.0 * pi * partials[p].cyclesPerLoop * i / length + phase);
        }
    }
    if (drive > 0) {
        double largest = 1e-9;
        for (double v : signal) largest = std::max(largest, std::fabs(v));
        for (double& v : signal) v = std::tanh(drive * v / largest);
    }
    ItSample sample;
    sample.data = normalise(signal, 0.9);
    sample.c5Speed = static_cast<uint32_t>(std::lround(middleC * length / rootCycles));
    sample.loop = true;
    sample.loopBegin = 0;
    sample.loopEnd = length;
    return sample;
}

std::vector<Partial> sawPartials(int rootCycles, int harmonics, double brightness)
{
    std::vector<Partial> partials;
    for (int n = 1; n <= harmonics; ++n)
        partials.push_back({rootCycles * n, std::pow(brightness, n - 1) / n});
    return partials;
}

std::vector<Partial> squarePartials(int rootCycles, int harmonics, double brightness)
{
    std::vector<Partial> partials;
    for (int n = 1; n <= harmonics; n += 2)
        partials.push_back({rootCycles * n, std::pow(brightness, n - 1) / n});
    return partials;
}

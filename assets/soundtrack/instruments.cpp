// Sound design: each instrument is a synthesised sample and a volume envelope.
// Envelope times are in ticks: 6 ticks to a row, 50 ticks to a second.
#include "assets/soundtrack/instruments.h"

#include "assets/soundtrack/modgen/synth.h"

#include <cmath>

namespace {

constexpr uint8_t cut = 0, noteOffAction = 2;

int addSample(ItModule& module, ItSample sample, const char* name, uint8_t volume)
{
    sample.name = name;
    sample.defaultVolume = volume;
    module.samples.push_back(std::move(sample));
    return static_cast<int>(module.samples.size());
}

void addInstrument(ItModule& module, const char* name, int sample, uint8_t newNoteAction, ItEnvelope envelope,
                   uint8_t globalVolume, uint16_t fadeOut = 0)
{
    ItInstrument instrument;
    instrument.name = name;
    instrument.sample = static_cast<uint8_t>(sample);
    instrument.newNoteAction = newNoteAction;
    instrument.volumeEnvelope = std::move(envelope);
    instrument.globalVolume = globalVolume;
    instrument.fadeOut = fadeOut;
    module.instruments.push_back(std::move(instrument));
}

// A sustained envelope: attack, decay to a held level, release after note off.
ItEnvelope adsr(uint16_t attack, uint16_t decay, int8_t sustain, uint16_t release)
{
    ItEnvelope envelope;
    // Without an attack the envelope starts at full volume.
    if (attack > 0) envelope.nodes.push_back({0, 0});
    envelope.nodes.push_back({64, attack});
    envelope.nodes.push_back({sustain, static_cast<uint16_t>(attack + decay)});
    envelope.nodes.push_back({0, static_cast<uint16_t>(attack + decay + release)});
    envelope.sustainBegin = envelope.sustainEnd = static_cast<int>(envelope.nodes.size()) - 2;
    return envelope;
}

ItEnvelope decay(std::vector<ItEnvelopeNode> nodes)
{
    ItEnvelope envelope;
    envelope.nodes = std::move(nodes);
    return envelope;
}

// A chorus of three saws, detuned by one cycle per loop either way.
std::vector<Partial> detunedSaws(int rootCycles, int harmonics, double brightness)
{
    std::vector<Partial> partials;
    for (int detune : {-1, 0, 1}) {
        for (Partial partial : sawPartials(rootCycles + detune, harmonics, brightness)) {
            partial.amplitude *= detune == 0 ? 1.0 : 0.8;
            partials.push_back(partial);
        }
    }
    return partials;
}

// A minor triad over a loop, so that one sample plays a chord: 16 : 19 : 24 cycles per loop puts
// the third 2.5 cents and the fifth 2 cents from equal temperament, in tune with the pads.
std::vector<Partial> minorTriad(int harmonics)
{
    std::vector<Partial> partials;
    for (int cycles : {16, 19, 24}) {
        for (int n = 1; n <= harmonics; ++n)
            partials.push_back({cycles * n, 1.0 / n * (cycles == 16 ? 1.0 : 0.8)});
    }
    return partials;
}

// A saw whose harmonics 5 to 11 are lifted, as a resonant filter would: the growl that carries
// a bass line on speakers that give nothing below 250 Hz.
std::vector<Partial> growlPartials(int harmonics)
{
    std::vector<Partial> partials = sawPartials(1, harmonics, 0.97);
    for (Partial& partial : partials) {
        double distance = (partial.cyclesPerLoop - 9) / 4.5;
        partial.amplitude *= 1.0 + 8.0 * std::exp(-distance * distance);
    }
    return partials;
}

} // namespace

void addInstruments(ItModule& module)
{
    ItSample kickSample = synthKick(0.28, 160.0, 46.0);
    kickSample.sixteenBit = false;
    int kick = addSample(module, kickSample, "kick", 64);
    int snare = addSample(module, synthSnare(0.22), "snare", 64);
    int metal = addSample(module, synthMetalNoise(8000, 44100), "metal", 64);
    int crash = addSample(module, synthCrash(3200, 6400, 32000), "crash", 64);
    int boom = addSample(module, synthBoom(0.6, 120.0, 38.0, 2.2, 8000), "boom", 64);

    // Looped waveforms; a sample with r root cycles per loop sounds at C-5 at its own rate.
    // The bass is a bright saw driven into saturation: its upper harmonics carry it on speakers
    // that give nothing below 250 Hz.
    ItSample bassWave = synthLoop(growlPartials(40), 256, 1, 1.0);
    int bass = addSample(module, bassWave, "bass saw", 64);
    // 96 cycles per loop with neighbours at 95 and 97: a slow chorus, about 18 cents wide.
    ItSample padWave = synthLoop(detunedSaws(96, 14, 0.80), 6144, 96);
    padWave.sixteenBit = false;
    int pad = addSample(module, padWave, "pad chorus", 64);
    std::vector<Partial> leadPartials = sawPartials(1, 18, 0.80);
    for (Partial p : squarePartials(2, 7, 0.7)) leadPartials.push_back({p.cyclesPerLoop, p.amplitude * 0.35});
    int lead = addSample(module, synthLoop(leadPartials, 128, 1), "lead", 64);
    int arp = addSample(module, synthLoop(squarePartials(1, 13, 0.82), 128, 1), "arp square", 64);
    // The root's 16 cycles in a 1024-sample loop: its cycle is 64 samples long.
    int stab = addSample(module, synthLoop(minorTriad(12), 1024, 16, 1.8), "stab minor", 64);

    addInstrument(module, "Kick", kick, cut, {}, 100);
    addInstrument(module, "Snare", snare, cut, {}, 120);
    addInstrument(module, "Closed hat", metal, cut, decay({{64, 0}, {22, 2}, {6, 4}, {0, 6}}), 40);
    addInstrument(module, "Open hat", metal, cut, decay({{64, 0}, {36, 4}, {14, 10}, {0, 16}}), 36);
    addInstrument(module, "Crash", crash, cut,
                  decay({{64, 0}, {46, 8}, {28, 30}, {12, 65}, {4, 100}, {0, 130}}), 68);
    addInstrument(module, "Short crash", crash, cut, decay({{64, 0}, {56, 8}, {44, 17}, {0, 22}}), 128);
    addInstrument(module, "Push crash", crash, cut, decay({{64, 0}, {58, 8}, {44, 14}, {0, 17}}), 128);
    addInstrument(module, "Riser", crash, cut, decay({{0, 0}, {16, 100}, {56, 186}, {0, 190}}), 40);
    addInstrument(module, "Bass", bass, cut, adsr(0, 10, 40, 4), 128);
    addInstrument(module, "Pad", pad, noteOffAction, adsr(30, 30, 48, 45), 44);
    addInstrument(module, "Lead", lead, cut, adsr(1, 14, 40, 8), 80);
    addInstrument(module, "Arp", arp, cut, decay({{64, 0}, {28, 5}, {10, 14}, {0, 26}}), 110);
    addInstrument(module, "Stab", stab, noteOffAction, decay({{64, 0}, {40, 6}, {18, 24}, {0, 50}}), 100);
    addInstrument(module, "Tom", kick, cut, {}, 64);
    addInstrument(module, "Boom", boom, cut, {}, 128);
}

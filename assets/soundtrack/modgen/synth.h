// Sample synthesis for the soundtrack: drums, noise and looped waveforms, all deterministic.
#pragma once

#include "assets/soundtrack/modgen/it_module.h"

#include <cstdint>
#include <vector>

/// The frequency of IT note C-5, the note at which a sample plays at its c5Speed.
inline constexpr double middleC = 261.6255653;

/// A bass drum: a sine falling from \p startHz to \p endHz, with a short click.
ItSample synthKick(double seconds, double startHz, double endHz);

/// A snare drum: two decaying body tones and a band of noise.
ItSample synthSnare(double seconds);

/// Metallic noise (detuned square waves and hiss, high-passed) for hats, cymbals and risers;
/// looped back and forth over its whole length so envelopes can make it any length.
ItSample synthMetalNoise(uint32_t length, uint32_t rate);

/// A crash cymbal, its own metal: a dense cluster of inharmonic partials from 400 Hz to 12 kHz over
/// bright noise, high-passed. The first \p attackLength samples are the strike and play once; the
/// \p loopLength after them ring back and forth for as long as an envelope lets them.
ItSample synthCrash(uint32_t attackLength, uint32_t loopLength, uint32_t rate);

/// A low boom under the big hits: a sine falling from \p startHz to \p endHz, driven into
/// saturation by \p drive so that its harmonics carry on small speakers.
ItSample synthBoom(double seconds, double startHz, double endHz, double drive, uint32_t rate);

/// One partial of a looped waveform: a harmonic number and its amplitude.
struct Partial {
    int cyclesPerLoop;
    double amplitude;
};

/// A seamless loop of \p length samples made of sine partials; c5Speed is chosen so that a
/// partial of \p rootCycles cycles per loop sounds at C-5. A \p drive above 0 saturates the wave
/// (tanh) for upper harmonics; being periodic, the loop stays seamless and harmonic.
ItSample synthLoop(const std::vector<Partial>& partials, uint32_t length, int rootCycles, double drive = 0);

/// The partials of a band-limited sawtooth (\p harmonics harmonics, amplitude 1/n, softened by
/// \p brightness: 1 = plain saw, less = darker) on a root of \p rootCycles cycles per loop.
std::vector<Partial> sawPartials(int rootCycles, int harmonics, double brightness);

/// Like sawPartials with the odd harmonics only: a soft square.
std::vector<Partial> squarePartials(int rootCycles, int harmonics, double brightness);

// An Impulse Tracker module in memory: what the writer turns into an .it file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// Note values of a pattern cell: 0..119 are C-0..B-9 (C-5 = 60, middle C).
inline constexpr uint8_t noteNone = 0xFD; // not written
inline constexpr uint8_t noteOff = 255;
inline constexpr uint8_t noteCut = 254;
inline constexpr uint8_t noteFade = 246;
/// Cell fields left empty.
inline constexpr uint8_t instrumentNone = 0;
inline constexpr uint8_t volumeNone = 0xFF;

/// One channel of one row.
struct ItCell {
    uint8_t note = noteNone;
    uint8_t instrument = instrumentNone; ///< 1-based; 0 = none
    uint8_t volume = volumeNone;         ///< volume column 0..64, or volumeNone
    uint8_t command = 0;                 ///< effect letter as 1 (A) .. 26 (Z); 0 = none
    uint8_t parameter = 0;

    bool empty() const
    {
        return note == noteNone && instrument == instrumentNone && volume == volumeNone && command == 0;
    }
    bool operator==(const ItCell&) const = default;
};

/// A PCM sample, mono, signed; 16-bit samples are stored as 16-bit, otherwise 8-bit.
struct ItSample {
    std::string name;
    std::vector<int16_t> data; ///< full-scale 16-bit values, whatever the stored width
    bool sixteenBit = true;
    uint32_t c5Speed = 44100;   ///< playback rate of note C-5
    uint8_t defaultVolume = 64; ///< 0..64
    uint8_t globalVolume = 64;  ///< 0..64
    bool loop = false;
    bool pingPong = false;
    uint32_t loopBegin = 0;
    uint32_t loopEnd = 0; ///< one past the last looped sample
};

/// An envelope point: a value at a tick from the note's start.
struct ItEnvelopeNode {
    int8_t value; ///< volume 0..64
    uint16_t tick;
};

/// A volume envelope; an empty node list means "off".
struct ItEnvelope {
    std::vector<ItEnvelopeNode> nodes; ///< at most 25, ticks rising
    int sustainBegin = -1;             ///< node index of the sustain loop, -1 for none
    int sustainEnd = -1;
};

/// An instrument playing one sample over the whole keyboard.
struct ItInstrument {
    std::string name;
    uint8_t sample = 1;         ///< 1-based
    uint8_t newNoteAction = 0;  ///< 0 cut, 1 continue, 2 note off, 3 note fade
    uint16_t fadeOut = 0;       ///< fade per tick after note off (0..128)
    uint8_t globalVolume = 128; ///< 0..128
    int defaultPan = -1;        ///< 0..64, -1 for the channel's pan
    ItEnvelope volumeEnvelope;
};

/// The whole song: rows are laid out per channel on one long grid.
struct ItModule {
    std::string name;
    uint8_t speed = 6;
    uint8_t tempo = 125;
    uint8_t globalVolume = 128; ///< 0..128
    uint8_t mixVolume = 48;     ///< 0..128
    uint8_t channelCount = 0;
    std::vector<uint8_t> channelPan;    ///< 0..64 per channel (32 = centre)
    std::vector<uint8_t> channelVolume; ///< 0..64 per channel
    std::vector<ItSample> samples;
    std::vector<ItInstrument> instruments;
    /// grid[row][channel]; the writer cuts it into patterns.
    std::vector<std::vector<ItCell>> grid;
};

// Vantrel's soundtrack, as a score. Speed 6, tempo 125: a row is 120 ms, four rows a beat
// (125 beats a minute), sixteen rows a bar. The song follows the film:
//
//   rows   0-127  opening: the gate builds itself; pad, arpeggio and drums gather, booms on 24 56 104
//   rows 128-255  tube scene: the full groove in A minor, the theme, a break on 216
//   rows 256-511  blob and water in turn, two bars each: a syncopated D minor riff with its hit
//                 on the second bar's fourth row (275 339 403 467), and a dreamy half-time
//                 Fmaj7 / Em7 (319 a pickup, 432 a held chord while the drums rest)
//   rows 512-639  ring stack: half-time, falling lines (531); the blob collapses (595); turning
//   rows 640-752  tube scene again: the theme with a higher ending, hits on the colour accents
//                 (rows 8 and 15 of every bar), crashes on 656 and 688, silence on 752
//   rows 753-839  finale: the theme slowed down over the last chords, fading out
//
// Crashes sound only where the picture flashes or bends and where the finale begins; hits (stabs)
// also on the colour accents.
#include "assets/soundtrack/score.h"

#include "assets/soundtrack/instruments.h"
#include "assets/soundtrack/modgen/notation.h"

#include <string>

namespace {

enum Channel : int {
    KickTrack = 0,
    SnareTrack,
    HatTrack,
    CrashTrack,
    BassTrack,
    PadTrack, // three voices: 5, 6, 7
    LeadTrack = 8,
    EchoTrack,
    ArpTrack,
    StabTrack,
    FxTrack, // riser and toms
    channelCount
};

constexpr int songRows = 840;
constexpr int bar = 16;

// Drum pitches (tracker note numbers).
constexpr int drumNote = 60;
constexpr int crashNote = 55;

// Stab roots: the sample is a minor triad, so a3 gives A minor, d4 D minor, e4 E minor.
constexpr const char* stabA = "a3";
constexpr const char* stabD = "d4";
constexpr const char* stabE = "e4";

// A crash, a kick and a chord stab together.
void accent(Score& s, int row, const char* stabRoot)
{
    s.steps(CrashTrack, Crash, row, row + 1, "x:64", crashNote);
    s.steps(KickTrack, Kick, row, row + 1, "x:64", drumNote);
    s.steps(StabTrack, Stab, row, row + 1, std::string(stabRoot).append(":60").c_str());
}

// A chord stab with a snare and an open hat (the tube scene's colour accents).
void hit(Score& s, int row, const char* stabRoot)
{
    s.steps(StabTrack, Stab, row, row + 1, std::string(stabRoot).append(":58").c_str());
    s.steps(SnareTrack, Snare, row, row + 1, "x:46", drumNote);
    s.steps(HatTrack, OpenHat, row, row + 1, "x:48", drumNote);
}

// The four-to-the-floor groove of the tube scenes.
void tubeDrums(Score& s, int from, int to)
{
    s.steps(KickTrack, Kick, from, to, "x:64 . . . x:60 . . . x:64 . . . x:60 . . .", drumNote);
    s.steps(SnareTrack, Snare, from, to, ". . . . x:54 . . . . . . . x:54 . . .", drumNote);
    s.steps(HatTrack, ClosedHat, from, to, "x:40 x:22 . x:28 x:38 x:22 . x:28", drumNote);
    s.steps(HatTrack, OpenHat, from, to, ". . x:34 . . . x:34 .", drumNote);
}

void tubeBass(Score& s, int from, int to, const char* chords)
{
    s.chordSteps(BassTrack, Bass, from, to, chords, bar, "e1",
                 "1:60 . 8:44 1:52 . 1:48 8:44 . 1:60 . 8:44 1:52 . 5:48 8:44 .");
}

void tubeArp(Score& s, int from, int to, const char* chords, int volume)
{
    std::string v = ":" + std::to_string(volume);
    std::string w = ":" + std::to_string(volume * 3 / 4);
    std::string tokens =
        "1" + v + " 5" + w + " 8" + w + " 5" + w + " 10" + v + " 8" + w + " 12" + w + " 8" + w;
    s.chordSteps(ArpTrack, Arp, from, to, chords, bar, "e4", tokens);
}

// The theme: four bars over Am F C G, and its answer over Am F Dm E.
constexpr const char* themeA = "a4:44 . c5:40 . e5:44 . . d5:40 . . c5:40 . d5:40 . e5:44 . "
                               "f5:46+H24 . . e5:40 . . c5:40 . . . a4:42 . c5:40 . . . "
                               "g5:46 . . e5:40 . . c5:40 . d5:40 . e5:42 . g5:44 . . . "
                               "f5:44 . e5:40 . d5:42 . . . b4:42+H24 . . . d5:40 . ^ .";
constexpr const char* themeB = "e5:44 . . . a5:46 . . g5:42 . . e5:40 . c5:40 . . . "
                               "f5:44 . e5:40 . c5:40 . . . a5:48+H46 . . . . . . . "
                               "d5:44 . . . f5:42 . . a5:46 . . f5:40 . d5:40 . . . "
                               "e5:44 . . . g#5:44 . . . b5:46+H34 . . . e5:40 . ^ .";

void opening(Score& s)
{
    // A low drone and a slowly opening pad; the arpeggio joins at the second chord.
    s.chordPads(PadTrack, 3, Pad, 0, 96, "Am F C", 32, "a3", 30);
    s.chordPads(PadTrack, 3, Pad, 96, 128, "G E", 16, "a3", 40);
    s.line(BassTrack, Bass, 0,
           "a1:34 . . . . . . . . . . . . . . . "
           ". . . . . . . . . . . . . . ^ . "
           "f1:36 . . . . . . . . . . . . . . . "
           ". . . . . . . . . . . . . . ^ .");
    s.chordSteps(ArpTrack, Arp, 32, 64, "F", bar, "e4",
                 "1:16 . 5:12 . 8:18 . 5:12 . 10:18 . 8:12 . 5:16 . 8:12 .");
    s.chordSteps(ArpTrack, Arp, 64, 128, "C C G E", bar, "e4", "1:20 5:14 8:18 5:14 10:22 8:14 12:18 8:14");
    s.chordSteps(BassTrack, Bass, 64, 128, "C C G E", bar, "e1",
                 "1:48 . . . 8:36 . . . 1:48 . . . 8:36 . 1:40 .");
    // The beat gathers: kicks on the half bar, then on every beat, a snare roll into the tubes.
    s.steps(KickTrack, Kick, 64, 96, "x:56 . . . . . . . x:50 . . . . . . .", drumNote);
    s.steps(KickTrack, Kick, 96, 128, "x:60 . . . x:56 . . .", drumNote);
    s.steps(HatTrack, ClosedHat, 64, 96, ". . x:24 . . . x:30 .", drumNote);
    s.steps(HatTrack, ClosedHat, 96, 128, "x:30 x:18 x:34 x:18", drumNote);
    s.steps(SnareTrack, Snare, 112, 128,
            "x:26 . x:32 . x:38 . x:44 . x:46 x:50 x:52 x:54 x:56 x:58 x:62 x:64", drumNote);
    s.steps(FxTrack, Riser, 96, 97, "x:64", 48);
    // A slow lead line over the last chords.
    s.line(LeadTrack, Lead, 64,
           "e5:34+H24 . . . . . . . . . . . d5:32 . . . c5:34+H24 . . . . . . . . . . . . . . . "
           "b4:36+H24 . . . . . . . d5:34 . . . . . . . g#4:38+H24 . . . . . . . b4:36 . . . . . ^ .");
    accent(s, 24, stabA);
    accent(s, 56, stabA);
    accent(s, 104, stabE);
}

void tubes(Score& s)
{
    const char* chords = "Am F C G Am F Dm E";
    tubeDrums(s, 128, 216);
    tubeDrums(s, 224, 256);
    tubeBass(s, 128, 216, chords);
    s.chordSteps(BassTrack, Bass, 224, 256, "Dm E", bar, "e1",
                 "1:60 . 8:44 1:52 . 1:48 8:44 . 1:60 . 8:44 1:52 . 5:48 8:44 .");
    s.chordPads(PadTrack, 3, Pad, 128, 256, chords, bar, "a3", 30);
    tubeArp(s, 128, 256, chords, 26);
    s.line(LeadTrack, Lead, 128, themeA);
    s.line(LeadTrack, Lead, 192, themeB);
    // A fill at the end of the first phrase.
    s.line(SnareTrack, Snare, 188, "x:44 x:50 x:56 x:62");
    // The break: the band stops under a rising snare roll for half a bar.
    s.steps(BassTrack, Bass, 216, 217, "^");
    s.steps(SnareTrack, Snare, 216, 224, "x:30 x:34 x:38 x:42 x:48 x:54 x:58 x:64", drumNote);
    // Toms down into the blob.
    s.line(FxTrack, Tom, 248, ". . g5:50 . d5:50 . bb4:54 g4:58");
    accent(s, 144, stabA);
    accent(s, 216, stabA);
}

// Two bars of the blob's riff, its hit on the second bar's fourth row.
void blobBars(Score& s, int from)
{
    int to = from + 2 * bar;
    s.steps(KickTrack, Kick, from, to, "x:64 . . x:56 . . x:60 . . . x:58 . . . . .", drumNote);
    s.steps(SnareTrack, Snare, from, to, ". . . . x:56 . . x:22 . . . . x:56 . . x:26", drumNote);
    s.steps(HatTrack, ClosedHat, from, to, "x:38 x:20 x:30 x:20", drumNote);
    s.steps(HatTrack, OpenHat, from, to, ". . . . . . . . . . . . . . x:30 .", drumNote);
    s.steps(BassTrack, Bass, from, to,
            "d2:62 . d3:46 . . d2:56 . c3:46 . d3:50 . . a1:54 . c2:50 . "
            "bb1:62 . bb2:46 . . bb1:56 . a2:46 . bb2:50 . . f1:54 . a1:50 .");
    s.chordSteps(ArpTrack, Arp, from, to, "Dm Bb", bar, "e4",
                 "1:24 . 3:18 . . 5:22 . 3:16 . 8:22 . . 5:18 . 3:16 .");
    s.chordPads(PadTrack, 3, Pad, from, to, "Dm Bb", bar, "a3", 22);
    accent(s, from + bar + 3, stabD);
}

// Two dreamy half-time bars of the water scene.
void waterBars(Score& s, int from, const char* chords, const char* lead)
{
    int to = from + 2 * bar;
    s.steps(KickTrack, Kick, from, to, "x:50 . . . . . . . . . x:36 . . . . .", drumNote);
    s.steps(SnareTrack, Snare, from, to, ". . . . . . . . x:40 . . . . . . .", drumNote);
    s.steps(HatTrack, ClosedHat, from, to, ". . x:26 . . . x:20 . . . x:26 . . . x:20 .", drumNote);
    s.chordSteps(BassTrack, Bass, from, to, chords, bar, "e1", "1:50 . . . . . 8:36 . . . 1:44 . . . 5:36 .");
    s.chordPads(PadTrack, 3, Pad, from, to, chords, bar, "a3", 36);
    s.chordSteps(ArpTrack, Arp, from, to, chords, bar, "e4",
                 "1:22 5:16 7:20 8:16 10:22 8:16 7:18 5:16 12:22 10:16 8:20 7:16 8:20 7:16 5:18 3:16");
    if (lead) s.line(LeadTrack, Lead, from, lead);
}

void clusterAndWater(Score& s)
{
    const char* dreamy = "Fmaj7 Em7";
    blobBars(s, 256);
    waterBars(s, 288, dreamy, nullptr);
    blobBars(s, 320);
    waterBars(s, 352, dreamy,
              "e5:40+H24 . . . . . . . c5:38 . . . a4:38 . . . "
              "b4:40+H24 . . . . . . . g4:36 . . . d5:38 . ^ .");
    blobBars(s, 384);
    waterBars(s, 416, dreamy,
              "a5:40+H24 . . . . . . . g5:38 . . . e5:38 . . . "
              "g5:44+H34 . . . . . . . . . . . . . . ^");
    blobBars(s, 448);
    // Everything sinks, down to the dominant of the ring stack's A minor.
    waterBars(s, 480, "Fmaj7 E",
              "e5:40 . . . d5:38 . . . c5:38 . . . a4:36 . . . "
              "g#4:40+H24 . . . . . . . e4:36 . . . . . ^ .");
    s.line(FxTrack, Tom, 504, "g5:48 . f5:50 . d5:54 c5:56 a4:60 g4:62");
    // 319: a pickup into the blob. 432: the water holds its breath for a bar, no drums.
    accent(s, 319, stabE);
    s.steps(SnareTrack, Snare, 319, 320, "x:60", drumNote);
    for (int row = 432; row < 448; ++row) {
        s.at(row, KickTrack) = {};
        s.at(row, SnareTrack) = {};
        s.at(row, HatTrack) = {};
    }
    s.clear(BassTrack, 432, 448);
    s.line(BassTrack, Bass, 432, "e1:56");
    accent(s, 432, stabE);
    accent(s, 275, stabD);
    accent(s, 339, stabD);
    accent(s, 403, stabD);
    accent(s, 467, stabD);
}

// Half-time weight for the rings.
void ringBars(Score& s, int from, int to, const char* chords)
{
    s.steps(KickTrack, Kick, from, to,
            "x:64 . . . . . . . . . x:58 . . . . . "
            "x:64 . . . . . x:52 . . . x:58 . . . . .",
            drumNote);
    s.steps(SnareTrack, Snare, from, to, ". . . . . . . . x:64 . . . . . . .", drumNote);
    s.steps(HatTrack, ClosedHat, from, to, "x:34 . x:24 . x:32 . x:24 .", drumNote);
    s.chordSteps(BassTrack, Bass, from, to, chords, bar, "e1", "1:62 . . . . . . . . . 8:46 . 1:54 . . .");
    s.chordPads(PadTrack, 3, Pad, from, to, chords, bar, "a3", 40);
    s.chordSteps(ArpTrack, Arp, from, to, chords, bar, "e3",
                 "8:20 . 5:16 . 3:18 . 1:16 . 8:20 . 5:16 . 3:18 . 1:16 .");
}

void ringStack(Score& s)
{
    ringBars(s, 512, 576, "Am G F E");
    // The rings fall: each bar a descending line.
    s.line(LeadTrack, Lead, 512,
           "e5:44+H24 . . . . . . . c5:40 . . . a4:40 . . . "
           "d5:44+H24 . . . . . . . b4:40 . . . g4:40 . . . "
           "c5:44+H24 . . . . . . . a4:40 . . . f4:40 . . . "
           "b4:44+H24 . . . . . . . g#4:40 . . . e4:40 . ^ .");
    s.line(FxTrack, Tom, 572, "c5:50 a4:54 f4:58 d4:62");
    accent(s, 531, stabE);
    // The blob collapses onto the floor: its riff once more, the bass sliding away at the end.
    blobBars(s, 576);
    s.clear(BassTrack, 600, 608);
    s.line(BassTrack, Bass, 600, "bb1:60 . a1:56 . g1:52 . f1:48 ^");
    accent(s, 595, stabD);
    // The stack turns; a roll and a rising wash lead back into the tunnel.
    ringBars(s, 608, 640, "F E");
    s.line(LeadTrack, Lead, 608,
           "c5:40+H24 . . . . . . . a4:38 . . . c5:38 . . . "
           "b4:42+H34 . . . . . . . . . . . . . ^ .");
    s.steps(SnareTrack, Snare, 624, 640,
            "x:30 . x:34 . x:38 . x:42 . x:46 x:48 x:50 x:54 x:56 x:58 x:62 x:64", drumNote);
    s.steps(FxTrack, Riser, 608, 609, "x:64", 50);
}

void tubesAgain(Score& s)
{
    const char* chords = "Am F C G Am F Dm";
    tubeDrums(s, 640, 752);
    tubeBass(s, 640, 752, chords);
    s.chordPads(PadTrack, 3, Pad, 640, 752, chords, bar, "a3", 30);
    tubeArp(s, 640, 752, chords, 24);
    s.line(LeadTrack, Lead, 640, themeA);
    s.line(LeadTrack, Lead, 704,
           "e5:44 . . . a5:46 . . g5:42 . . e5:40 . c5:40 . . . "
           "f5:44 . e5:40 . c5:40 . . . a5:48+H34 . . . c6:46 . . . "
           "d6:46+H34 . . . . . . . a5:44 . . . f5:42 . ^ .");
    // Colour accents on rows 8 and 15 of every bar; crashes where the view bends.
    const char* stabs[] = {stabA, stabA, stabE, stabE, stabA, stabA, stabD};
    for (int b = 0; b < 7; ++b) {
        hit(s, 640 + b * bar + 8, stabs[b]);
        hit(s, 640 + b * bar + 15, stabs[b]);
    }
    s.line(SnareTrack, Snare, 700, "x:44 x:52 x:58");
    accent(s, 656, stabA);
    accent(s, 688, stabE);
    s.silence(752);
}

void finale(Score& s)
{
    const int start = 753;
    const char* chords = "Am F C G Am";
    s.chordPads(PadTrack, 3, Pad, start, start + 5 * bar, chords, bar, "a3", 38);
    s.chordSteps(BassTrack, Bass, start, start + 4 * bar, chords, bar, "e1",
                 "1:50 . . . . . . . . . . . 8:34 . . .");
    s.line(BassTrack, Bass, start + 4 * bar, "a1:50 . . . . . . . . . . ^");
    s.chordSteps(ArpTrack, Arp, start, start + 5 * bar, chords, bar, "e4",
                 "1:22 . 5:16 . 8:20 . 10:16 . 12:20 . 10:16 . 8:18 . 5:14 .");
    s.steps(KickTrack, Kick, start + bar, start + 4 * bar, "x:40 . . . . . . . . . . . . . . .", drumNote);
    s.steps(HatTrack, ClosedHat, start + bar, start + 4 * bar, ". . x:18 . . . x:14 .", drumNote);
    s.line(LeadTrack, Lead, start,
           "e5:42+H24 . . . . . . . d5:38 . . . c5:38 . . . "
           "c5:40+H24 . . . . . . . a4:36 . . . c5:36 . . . "
           "g4:38+H24 . . . . . . . e5:38 . . . d5:36 . . . "
           "d5:40+H24 . . . . . . . b4:36 . . . . . . . "
           "a4:40+H24 . . . . . . . . . . ^");
    // Everything lets go a little before the song's end so the last chord rings out.
    for (int voice = 0; voice < 3; ++voice) s.at(828, PadTrack + voice).note = noteOff;
    accent(s, start, stabA);
}

} // namespace

ItModule composeSoundtrack()
{
    ItModule module;
    module.name = "Vantrel";
    module.speed = 6;
    module.tempo = 125;
    module.globalVolume = 128;
    module.mixVolume = 88;
    addInstruments(module);
    Score s(module, songRows, channelCount);
    const int pans[channelCount] = {32, 30, 40, 36, 32, 20, 32, 44, 30, 46, 18, 34, 28};
    for (int c = 0; c < channelCount; ++c) module.channelPan[c] = static_cast<uint8_t>(pans[c]);
    opening(s);
    tubes(s);
    clusterAndWater(s);
    ringStack(s);
    tubesAgain(s);
    finale(s);
    s.echo(LeadTrack, EchoTrack, 3, 36, 0, songRows);
    return module;
}

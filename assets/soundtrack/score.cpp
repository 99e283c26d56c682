// Vantrel's soundtrack, as a score. Speed 6, tempo 125: a row is 120 ms, four rows a beat
// (125 beats a minute), sixteen rows a bar. The song follows the film and builds to the second
// tube scene:
//
//   rows   0-127  opening: the gate builds itself; pad, arpeggio and drums gather, hits on 24 56 104,
//                 a snare roll into the tubes
//   rows 128-255  tube scene: the full groove in A minor, the theme, a break on 216
//   rows 256-511  blob and water in turn, two bars each: a syncopated D minor riff with its hit
//                 on the second bar's fourth row, which gains a layer at every return, and a quiet
//                 half-time Fmaj7 / Em7 (319 a pickup, 432 a held chord while the drums rest)
//   rows 512-639  ring stack: half-time, falling lines (531); the blob riff once more, complete (595)
//   rows 640-752  the climax: the tube theme with an octave-up double, a counter-line, sixteenth hats,
//                 a hit on every colour accent; on 752 the band stops under the last push
//   rows 753-819  finale: a hit on the beam (763) and on "THE END" (764), whose chord rings out and
//                 has died away by row 820
//
// Every hit lands on a row of the film's beat table (a flash, a bend, a colour accent) or on a scene
// cut: a cymbal of its own, a low boom and a chord stab, with the hats quiet around it.
#include "assets/soundtrack/score.h"

#include "assets/soundtrack/instruments.h"
#include "assets/soundtrack/modgen/notation.h"
#include "timeline/beat_table.h"
#include "timeline/clock_units.h"

#include <algorithm>
#include <string>
#include <vector>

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
    BoomTrack,
    StabHighTrack,
    CounterTrack,
    DoubleTrack, // octave doubles
    channelCount
};

constexpr int songRows = 840;
constexpr int bar = 16;
constexpr int lastSoundingRow = 820;

// Drum pitches (tracker note numbers).
constexpr int drumNote = 60;

// The scene cuts: each lands on a crash, most after a roll.
constexpr int sceneCuts[] = {128, 256, 512, 640};
// The second tube scene, the climax; the finale and its pictures, the beam and "THE END".
constexpr int climaxFrom = 640, climaxTo = 752;
constexpr int finaleRow = 753, beamRow = 763, theEndRow = 764;

// The chords of each stretch, as played; they also choose the stab of a hit there.
struct Harmony {
    int from;
    const char* chords;
    int rowsPerChord;
};
constexpr const char* tubeChords = "Am F C G Am F Dm E";
constexpr const char* blobChords = "Dm Bb";
constexpr const char* waterChords = "Fmaj7 Em7";
constexpr const char* ringChords = "Am G F E";
constexpr const char* climaxChords = "Am F C G Am F Dm";
constexpr Harmony harmony[] = {
    {0, "Am F", 32},       {64, "C C G E", 16},  {128, tubeChords, bar}, {256, blobChords, bar},
    {288, waterChords, bar}, {320, blobChords, bar}, {352, waterChords, bar}, {384, blobChords, bar},
    {416, waterChords, bar}, {448, blobChords, bar}, {480, "Fmaj7 E", bar}, {512, ringChords, bar},
    {576, blobChords, bar}, {608, "F E", bar},     {640, climaxChords, bar}, {753, "Am", bar},
};

// The stab sample is a minor triad, so its root over a chord names a colour of that chord:
// A minor over F is Fmaj7, E minor over C is Cmaj7, D minor over Bb is Bbmaj7.
const char* stabOver(std::string_view chord)
{
    switch (chord[0]) {
    case 'A':
    case 'F':
        return "a3";
    case 'C':
    case 'E':
        return "e4";
    case 'G':
        return "b3";
    default:
        return "d4";
    }
}

const char* stabAt(int row)
{
    const Harmony* at = &harmony[0];
    for (const Harmony& stretch : harmony)
        if (stretch.from <= row) at = &stretch;
    std::string_view chords = at->chords;
    int index = (row - at->from) / at->rowsPerChord;
    // Count through the progression's symbols, repeating.
    int symbols = 1;
    for (char c : chords) symbols += c == ' ';
    index %= symbols;
    size_t begin = 0;
    for (int i = 0; i < index; ++i) begin = chords.find(' ', begin) + 1;
    return stabOver(chords.substr(begin));
}

std::string withVolume(const char* note, int volume)
{
    return std::string(note) + ":" + std::to_string(volume);
}

// A hit of the film: a big one (a flash, a bend, a scene cut, the finale and its pictures) or a
// colour accent of the climax.
struct Hit {
    int row;
    bool big;
};

// The channels that play the hits.
bool hitChannel(int channel)
{
    return channel == CrashTrack || channel == BoomTrack || channel == StabTrack || channel == StabHighTrack;
}

// Every hit, in row order: the film's beat table, its colour accents, the scene cuts, the finale.
std::vector<Hit> filmHits()
{
    std::vector<Hit> hits;
    for (const timeline::BeatWindow& window : timeline::kBeatWindows) hits.push_back({window.start / kTicksPerRow, true});
    auto colour = [&](const auto& accents) {
        for (const timeline::ColourAccent& accent : accents) hits.push_back({accent.start / kTicksPerRow, false});
    };
    colour(timeline::kColourAccentsA);
    colour(timeline::kColourAccentsB);
    colour(timeline::kColourAccentsC);
    colour(timeline::kColourAccentsD);
    for (int row : sceneCuts) hits.push_back({row, true});
    for (int row : {finaleRow, beamRow, theEndRow}) hits.push_back({row, true});
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.row < b.row; });
    return hits;
}

// A hit: a cymbal, a boom in place of the kick and a chord stab, root and octave; a big hit has
// the louder stab, a colour accent a snare too. When the next hit follows within a bar, the cymbal is choked and the stab cut after
// three rows, so that each hit stands on its own. No hat on the hit's row or the row after, so
// nothing masks the cymbal's strike.
void strike(Score& s, const Hit& hit, int rowsToNext)
{
    const int row = hit.row;
    const bool close = rowsToNext < bar;
    // A push on a bar's last row is choked soonest: the downbeat after it is heard clean.
    const bool push = row % bar == bar - 1;
    const int cymbal = push ? PushCrash : close ? ShortCrash : Crash;
    // A choked cymbal plays hotter than the long one, which rings on; outside the climax it is held
    // back to the long one's loudness.
    const bool heldBack = cymbal != Crash && (row < climaxFrom || row >= climaxTo);
    s.steps(CrashTrack, cymbal, row, row + 1, heldBack ? "x:40" : "x:64", drumNote);
    s.steps(BoomTrack, Boom, row, row + 1, hit.big ? "x:40" : "x:44", drumNote);
    s.at(row, KickTrack) = {};
    if (!hit.big) s.steps(SnareTrack, Snare, row, row + 1, "x:48", drumNote);
    const char* stab = stabAt(row);
    s.steps(StabTrack, Stab, row, row + 1, withVolume(stab, hit.big ? 50 : 44).c_str());
    const auto highVolume = static_cast<uint8_t>(hit.big ? 36 : 32);
    s.at(row, StabHighTrack) = {static_cast<uint8_t>(noteNumber(stab) + 12), Stab, highVolume, 0, 0};
    if (close && rowsToNext > 3)
        for (int channel : {StabTrack, StabHighTrack})
            if (s.at(row + 3, channel).empty()) s.at(row + 3, channel).note = noteCut;
    s.clear(HatTrack, row, row + 2);
}

void strikeFilmHits(Score& s)
{
    std::vector<Hit> hits = filmHits();
    // Several hits on one row (a bend on a colour accent) are one big hit.
    std::vector<Hit> merged;
    for (const Hit& hit : hits) {
        if (!merged.empty() && merged.back().row == hit.row)
            merged.back().big = merged.back().big || hit.big;
        else
            merged.push_back(hit);
    }
    for (size_t i = 0; i < merged.size(); ++i) {
        int next = i + 1 < merged.size() ? merged[i + 1].row : songRows;
        strike(s, merged[i], next - merged[i].row);
    }
}

// The four-to-the-floor groove of the tube scenes.
void tubeDrums(Score& s, int from, int to)
{
    s.steps(KickTrack, Kick, from, to, "x:64 . . . x:60 . . . x:64 . . . x:60 . . .", drumNote);
    s.steps(SnareTrack, Snare, from, to, ". . . . x:54 . . . . . . . x:54 . . .", drumNote);
    s.steps(HatTrack, ClosedHat, from, to, "x:40 x:22 . x:28 x:38 x:22 . x:28", drumNote);
    s.steps(HatTrack, OpenHat, from, to, ". . x:34 . . . x:34 .", drumNote);
}

constexpr const char* tubeBassLine = "1:60 . 8:44 1:52 . 1:48 8:44 . 1:60 . 8:44 1:52 . 5:48 8:44 .";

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
    s.chordPads(PadTrack, 3, Pad, 0, 96, "Am F C", 32, "a3", 26);
    s.chordPads(PadTrack, 3, Pad, 96, 128, "G E", 16, "a3", 36);
    s.line(BassTrack, Bass, 0,
           "a1:38 . . . . . . . . . . . . . . . "
           ". . . . . . . . . . . . . . ^ . "
           "f1:40 . . . . . . . . . . . . . . . "
           ". . . . . . . . . . . . . . ^ .");
    s.chordSteps(ArpTrack, Arp, 32, 64, "F", bar, "e4",
                 "1:16 . 5:12 . 8:18 . 5:12 . 10:18 . 8:12 . 5:16 . 8:12 .");
    s.chordSteps(ArpTrack, Arp, 64, 128, "C C G E", bar, "e4", "1:22 5:16 8:20 5:16 10:24 8:16 12:20 8:16");
    s.chordSteps(BassTrack, Bass, 64, 128, "C C G E", bar, "e1",
                 "1:52 . . . 8:40 . . . 1:52 . . . 8:40 . 1:44 .");
    // The beat gathers: kicks on the half bar, then on every beat, a snare roll into the tubes.
    s.steps(KickTrack, Kick, 64, 96, "x:50 . . . . . . . x:44 . . . . . . .", drumNote);
    s.steps(KickTrack, Kick, 96, 128, "x:56 . . . x:50 . . .", drumNote);
    s.steps(HatTrack, ClosedHat, 64, 96, ". . x:22 . . . x:28 .", drumNote);
    s.steps(HatTrack, ClosedHat, 96, 128, "x:28 x:16 x:32 x:16", drumNote);
    s.steps(SnareTrack, Snare, 112, 128,
            "x:18 . x:22 . x:26 . x:30 . x:30 x:32 x:34 x:36 x:38 x:40 x:44 x:48", drumNote);
    s.steps(FxTrack, Riser, 96, 97, "x:64", 48);
    // A slow lead line over the last chords.
    s.line(LeadTrack, Lead, 64,
           "e5:32+H24 . . . . . . . . . . . d5:30 . . . c5:32+H24 . . . . . . . . . . . . . . . "
           "b4:34+H24 . . . . . . . d5:32 . . . . . . . g#4:36+H24 . . . . . . . b4:34 . . . . . ^ .");
}

void tubes(Score& s)
{
    tubeDrums(s, 128, 216);
    tubeDrums(s, 224, 256);
    s.chordSteps(BassTrack, Bass, 128, 216, tubeChords, bar, "e1", tubeBassLine);
    s.chordSteps(BassTrack, Bass, 224, 256, "Dm E", bar, "e1", tubeBassLine);
    s.chordPads(PadTrack, 3, Pad, 128, 256, tubeChords, bar, "a3", 28);
    tubeArp(s, 128, 256, tubeChords, 28);
    s.line(LeadTrack, Lead, 128, themeA);
    s.line(LeadTrack, Lead, 192, themeB);
    // A fill at the end of the first phrase.
    s.line(SnareTrack, Snare, 188, "x:40 x:44 x:48 x:52");
    // The break: the band stops under a rising snare roll for half a bar.
    s.steps(BassTrack, Bass, 216, 217, "^");
    s.steps(SnareTrack, Snare, 217, 224, "x:22 x:26 x:30 x:34 x:38 x:42 x:46", drumNote);
    // Toms down into the blob.
    s.line(FxTrack, Tom, 248, ". . g5:44 . d5:44 . bb4:48 g4:50");
}

// Two bars of the blob's riff, its hit on the second bar's fourth row. Each return adds a layer:
// 1 a lead answering the riff, 2 sixteenth hats and the bass doubled an octave up, 3 off-beat stabs,
// 4 all of it with the pads opened up.
void blobBars(Score& s, int from, int layers)
{
    int to = from + 2 * bar;
    s.steps(KickTrack, Kick, from, to, "x:64 . . x:56 . . x:60 . . . x:58 . . . . .", drumNote);
    s.steps(SnareTrack, Snare, from, to, ". . . . x:52 . . x:20 . . . . x:52 . . x:24", drumNote);
    if (layers >= 2)
        s.steps(HatTrack, ClosedHat, from, to, "x:38 x:22 x:30 x:22", drumNote);
    else
        s.steps(HatTrack, ClosedHat, from, to, "x:34 . x:26 .", drumNote);
    s.steps(HatTrack, OpenHat, from, to, ". . . . . . . . . . . . . . x:30 .", drumNote);
    const char* riff = "d2:62 . d3:46 . . d2:56 . c3:46 . d3:50 . . a1:54 . c2:50 . "
                       "bb1:62 . bb2:46 . . bb1:56 . a2:46 . bb2:50 . . f1:54 . a1:50 .";
    s.line(BassTrack, Bass, from, riff);
    s.chordSteps(ArpTrack, Arp, from, to, blobChords, bar, "e4",
                 "1:26 . 3:20 . . 5:24 . 3:18 . 8:24 . . 5:20 . 3:18 .");
    s.chordPads(PadTrack, 3, Pad, from, to, blobChords, bar, "a3", layers >= 4 ? 30 : 20);
    if (layers >= 1)
        s.line(CounterTrack, Lead, from,
               ". . . . . . . . a4:34 . c5:32 . d5:36 . . . "
               ". . . . . . . . f4:34 . a4:32 . d5:36 . ^ .");
    if (layers >= 2) {
        // The riff an octave up on the arpeggio's square, under the arpeggio.
        for (int row = from; row < to; ++row) {
            const ItCell& low = s.at(row, BassTrack);
            if (low.note >= 120 || row % 4 != from % 4) continue;
            s.at(row, DoubleTrack) = {static_cast<uint8_t>(low.note + 24), Arp, 22, 0, 0};
        }
    }
    if (layers >= 3)
        s.chordSteps(StabHighTrack, Stab, from, to, blobChords, bar, "d4", ". . 1:28 . . . 1:24 . . . 1:28 . . . . .");
}

// Two quiet half-time bars of the water scene.
void waterBars(Score& s, int from, const char* chords, const char* lead)
{
    int to = from + 2 * bar;
    s.steps(KickTrack, Kick, from, to, "x:40 . . . . . . . . . x:30 . . . . .", drumNote);
    s.steps(SnareTrack, Snare, from, to, ". . . . . . . . x:30 . . . . . . .", drumNote);
    s.steps(HatTrack, ClosedHat, from, to, ". . x:20 . . . x:16 . . . x:20 . . . x:16 .", drumNote);
    s.chordSteps(BassTrack, Bass, from, to, chords, bar, "e1", "1:40 . . . . . 8:28 . . . 1:34 . . . 5:28 .");
    s.chordPads(PadTrack, 3, Pad, from, to, chords, bar, "a3", 28);
    s.chordSteps(ArpTrack, Arp, from, to, chords, bar, "e4",
                 "1:20 5:14 7:18 8:14 10:20 8:14 7:16 5:14 12:20 10:14 8:18 7:14 8:18 7:14 5:16 3:14");
    if (lead) s.line(LeadTrack, Lead, from, lead);
}

void clusterAndWater(Score& s)
{
    blobBars(s, 256, 0);
    waterBars(s, 288, waterChords, nullptr);
    blobBars(s, 320, 1);
    waterBars(s, 352, waterChords,
              "e5:36+H24 . . . . . . . c5:34 . . . a4:34 . . . "
              "b4:36+H24 . . . . . . . g4:32 . . . d5:34 . ^ .");
    blobBars(s, 384, 2);
    waterBars(s, 416, waterChords,
              "a5:36+H24 . . . . . . . g5:34 . . . e5:34 . . . "
              "g5:40+H34 . . . . . . . . . . . . . . ^");
    blobBars(s, 448, 3);
    // Everything sinks, down to the dominant of the ring stack's A minor.
    waterBars(s, 480, "Fmaj7 E",
              "e5:36 . . . d5:34 . . . c5:34 . . . a4:32 . . . "
              "g#4:36+H24 . . . . . . . e4:32 . . . . . ^ .");
    s.line(FxTrack, Tom, 504, "g5:40 . f5:42 . d5:46 c5:48 a4:50 g4:52");
    // 319: a pickup into the blob. 432: the water holds its breath for a bar, no drums.
    s.steps(SnareTrack, Snare, 319, 320, "x:32", drumNote);
    for (int row = 432; row < 448; ++row) {
        s.at(row, KickTrack) = {};
        s.at(row, SnareTrack) = {};
        s.at(row, HatTrack) = {};
    }
    s.clear(BassTrack, 432, 448);
    s.line(BassTrack, Bass, 432, "e1:48");
}

// Half-time weight for the rings.
void ringBars(Score& s, int from, int to, const char* chords)
{
    s.steps(KickTrack, Kick, from, to,
            "x:64 . . . . . . . . . x:58 . . . . . "
            "x:64 . . . . . x:52 . . . x:58 . . . . .",
            drumNote);
    s.steps(SnareTrack, Snare, from, to, ". . . . . . . . x:58 . . . . . . .", drumNote);
    s.steps(HatTrack, ClosedHat, from, to, "x:32 . x:22 . x:30 . x:22 .", drumNote);
    s.chordSteps(BassTrack, Bass, from, to, chords, bar, "e1", "1:60 . . . . . . . . . 8:44 . 1:52 . . .");
    s.chordPads(PadTrack, 3, Pad, from, to, chords, bar, "a3", 34);
    s.chordSteps(ArpTrack, Arp, from, to, chords, bar, "e3",
                 "8:28 . 5:22 . 3:26 . 1:22 . 8:28 . 5:22 . 3:26 . 1:22 .");
}

void ringStack(Score& s)
{
    ringBars(s, 512, 576, ringChords);
    // The rings fall: each bar a descending line.
    s.line(LeadTrack, Lead, 512,
           "e5:42+H24 . . . . . . . c5:38 . . . a4:38 . . . "
           "d5:42+H24 . . . . . . . b4:38 . . . g4:38 . . . "
           "c5:42+H24 . . . . . . . a4:38 . . . f4:38 . . . "
           "b4:42+H24 . . . . . . . g#4:38 . . . e4:38 . ^ .");
    s.line(FxTrack, Tom, 572, "c5:46 a4:48 f4:52 d4:54");
    // The blob collapses onto the floor: its riff once more with every layer, the bass sliding
    // away at the end.
    blobBars(s, 576, 4);
    s.clear(BassTrack, 600, 608);
    s.line(BassTrack, Bass, 600, "bb1:60 . a1:56 . g1:52 . f1:48 ^");
    // The stack turns; a roll and a rising wash lead back into the tunnel.
    ringBars(s, 608, 640, "F E");
    s.line(LeadTrack, Lead, 608,
           "c5:40+H24 . . . . . . . a4:38 . . . c5:38 . . . "
           "b4:42+H34 . . . . . . . . . . . . . ^ .");
    s.steps(SnareTrack, Snare, 624, 640,
            "x:20 . x:22 . x:26 . x:28 . x:30 x:32 x:34 x:36 x:38 x:40 x:44 x:48", drumNote);
    s.steps(FxTrack, Riser, 608, 609, "x:64", 50);
}

// The climax: the tube scene once more, every part busier and the theme doubled an octave up.
void climax(Score& s)
{
    // The groove leaves room for the hits, which come every half bar.
    s.steps(KickTrack, Kick, 640, 752, "x:52 . . . x:48 . . . x:52 . . . x:48 . . .", drumNote);
    s.steps(SnareTrack, Snare, 640, 752, ". . . . x:46 . . . . . . . x:46 . . x:20", drumNote);
    s.steps(HatTrack, ClosedHat, 640, 752, "x:40 x:24 x:32 x:24", drumNote);
    s.steps(HatTrack, OpenHat, 640, 752, ". . x:34 . . . x:34 .", drumNote);
    s.chordSteps(BassTrack, Bass, 640, 752, climaxChords, bar, "e1",
                 "1:64 . 8:54 1:60 . 1:58 8:54 . 1:64 . 8:54 1:60 . 5:58 8:54 .");
    s.chordPads(PadTrack, 3, Pad, 640, 752, climaxChords, bar, "a3", 32);
    tubeArp(s, 640, 752, climaxChords, 46);
    s.line(LeadTrack, Lead, 640, themeA);
    s.line(LeadTrack, Lead, 704,
           "e5:44 . . . a5:46 . . g5:42 . . e5:40 . c5:40 . . . "
           "f5:44 . e5:40 . c5:40 . . . a5:48+H34 . . . c6:46 . . . "
           "d6:46+H34 . . . . . . . a5:44 . . . f5:42 . ^ .");
    // The octave-up double, on the arpeggio's square.
    for (int row = 640; row < 752; ++row) {
        const ItCell& lead = s.at(row, LeadTrack);
        if (lead.note == noteNone) continue;
        ItCell& high = s.at(row, DoubleTrack);
        high = lead;
        high.command = high.parameter = 0;
        if (lead.note < 120) {
            high.note = static_cast<uint8_t>(lead.note + 12);
            high.instrument = Arp;
            high.volume = 30;
        }
    }
    // A counter-line: the chord's third and fifth, long notes against the theme.
    s.chordSteps(CounterTrack, Lead, 640, 752, climaxChords, bar, "e3",
                 "3:32 . . . . . . . 5:30 . . . . . ^ .");
    s.line(SnareTrack, Snare, 700, "x:44 x:52 x:58");
    // The band stops for a row; only the last push rings on.
    for (int channel = 0; channel < channelCount; ++channel)
        if (!hitChannel(channel)) s.at(climaxTo, channel) = {noteCut, 0, volumeNone, 0, 0};
}

// Scales the volumes in rows [from, to): the hits' parts by hitPercent, the rest but the bass by
// percent. The climax is the loudest stretch, but its hits every half bar must leave the song's
// peaks in reach of the rest of it, stand out of the groove, and the bass must still carry.
void stretchGain(Score& s, int from, int to, int percent, int hitPercent)
{
    for (int row = from; row < to; ++row) {
        for (int channel = 0; channel < channelCount; ++channel) {
            if (channel == BassTrack) continue;
            const bool hitPart = hitChannel(channel);
            ItCell& cell = s.at(row, channel);
            if (cell.note >= 120 && cell.volume == volumeNone) continue;
            int volume = cell.volume == volumeNone ? 64 : cell.volume;
            cell.volume = static_cast<uint8_t>(volume * (hitPart ? hitPercent : percent) / 100);
        }
    }
}

void finale(Score& s)
{
    const int start = finaleRow;
    // After the silence, a breath: the pad and a slow line into the beam.
    s.chordPads(PadTrack, 3, Pad, start, beamRow, "Am", bar, "a3", 30);
    s.line(LeadTrack, Lead, start, "e5:36+H24 . . . . . d5:32 . c5:32 . ^");
    s.line(BassTrack, Bass, start, "a1:50");
    // The beam and "THE END" are hits of the film; the last chord rings from the second.
    s.chordPads(PadTrack, 3, Pad, theEndRow, theEndRow + 1, "Am", bar, "a3", 44);
    s.line(BassTrack, Bass, theEndRow, "a1:62");
    s.line(LeadTrack, Lead, theEndRow, "a4:40+H24");
    s.chordSteps(ArpTrack, Arp, theEndRow, theEndRow + 32, "Am", bar, "e4",
                 "1:32 . 5:28 . 8:30 . 10:26 . 12:28 . 10:24 . 8:22 . 5:20 . "
                 "1:20 . 5:18 . 8:16 . 10:14 . 12:12 . 10:10 . 8:8 . 5:6 .");
    // Everything lets go well before the song's end, so the film never cuts a sounding note.
    const int release = theEndRow + 36;
    for (int voice = 0; voice < 3; ++voice) s.at(release, PadTrack + voice).note = noteOff;
    s.at(release, BassTrack).note = noteOff;
    s.at(release, LeadTrack).note = noteOff;
    static_assert(theEndRow + 36 + 16 < lastSoundingRow, "the pad's release needs about 8 rows");
}

} // namespace

ItModule composeSoundtrack()
{
    ItModule module;
    module.name = "Vantrel";
    // A tracker tick lasts 2.5 / tempo seconds, a row speed ticks: the film's row length.
    constexpr int speed = 6, tempo = 125;
    static_assert(speed * 2500 / tempo == kSongRowMilliseconds);
    module.speed = speed;
    module.tempo = tempo;
    module.globalVolume = 128;
    module.mixVolume = 78;
    addInstruments(module);
    Score s(module, songRows, channelCount);
    // Drums and bass in the middle, the chord parts spread wide, lead and its answers apart.
    const int pans[channelCount] = {32, 28, 46, 22, 32, 4, 32, 60, 24, 48, 52, 20, 38, 32, 44, 12, 44};
    for (int c = 0; c < channelCount; ++c) module.channelPan[c] = static_cast<uint8_t>(pans[c]);
    opening(s);
    tubes(s);
    clusterAndWater(s);
    ringStack(s);
    climax(s);
    finale(s);
    s.echo(LeadTrack, EchoTrack, 3, 36, 0, songRows);
    strikeFilmHits(s);
    stretchGain(s, climaxFrom, climaxTo, 58, 74);
    return module;
}

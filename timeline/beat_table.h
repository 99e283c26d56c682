// The film's beat table: the moments the picture flashes, bends or changes colour. The timeline
// plays it, and the soundtrack's score puts its hits on the same rows, so music and picture
// cannot drift apart. Times are script ticks (clock + kScriptTimeOffset), kTicksPerRow to a row of the
// song (timeline/clock_units.h).
#pragma once

#include <cstdint>

namespace timeline {

enum class FlashRule { Leave, On, OddTicks };
enum class WobbleRule { Leave, Ramp, Sine };

// A beat window [start, end): flash and wobble while it is open. A ramp falls from its height to
// 0 across the window: trunc(height - (T - start) * rate * height). A sine rises from 0 to 7 and
// back: trunc(8 sin((T - start) * rate * pi)).
struct BeatWindow {
    int32_t start;
    int32_t end;
    FlashRule flash;
    WobbleRule wobble;
    float rate;
    float height;
};

// On the accents of the music; the windows do not overlap.
constexpr BeatWindow kBeatWindows[] = {
    {24000, 28000, FlashRule::On, WobbleRule::Ramp, 0.00025f, 32},
    {56000, 60000, FlashRule::On, WobbleRule::Ramp, 0.00025f, 32},
    {104000, 108000, FlashRule::On, WobbleRule::Ramp, 0.00025f, 32},
    {144000, 148000, FlashRule::On, WobbleRule::Ramp, 0.00025f, 32},
    {216000, 224000, FlashRule::OddTicks, WobbleRule::Ramp, 0.000125f, 32},
    {275000, 279000, FlashRule::On, WobbleRule::Ramp, 0.00025f, 16},
    {319000, 320000, FlashRule::On, WobbleRule::Leave, 0, 0},
    {339000, 343000, FlashRule::On, WobbleRule::Ramp, 0.00025f, 16},
    {403000, 407000, FlashRule::On, WobbleRule::Ramp, 0.00025f, 16},
    {432000, 448000, FlashRule::On, WobbleRule::Leave, 0, 0},
    {467000, 471000, FlashRule::On, WobbleRule::Ramp, 0.00025f, 16},
    {531000, 535000, FlashRule::On, WobbleRule::Ramp, 0.00025f, 16},
    {595000, 599000, FlashRule::On, WobbleRule::Ramp, 0.00025f, 16},
    {656000, 658000, FlashRule::Leave, WobbleRule::Sine, 0.0005f, 0},
    {688000, 691000, FlashRule::Leave, WobbleRule::Sine, 0.00033333333f, 0},
};

// The colour accents of the tube scene's second showing, where every piece blinks to colour 4;
// one block per stretch of the scene, each accent clipped to the block that tests it.
struct ColourAccent {
    int32_t start;
    int32_t end;
};
constexpr ColourAccent kColourAccentsA[] = {{648000, 650000}, {655000, 656000}};
constexpr ColourAccent kColourAccentsB[] = {{664000, 666000}, {671000, 672000}};
constexpr ColourAccent kColourAccentsC[] = {{680000, 682000}, {687000, 690000}, {696000, 698000},
                                            {703000, 704000}};
constexpr ColourAccent kColourAccentsD[] = {{712000, 714000}, {719000, 722000}, {728000, 730000},
                                            {735000, 738000}, {744000, 746000}, {751000, 753000}};

}  // namespace timeline

// The music player and the demo clock.
//
// The soundtrack is the Impulse Tracker module embedded in the program (soundtrack.h). It is
// decoded by libopenmpt and played through PortAudio, and its position as heard is the demo's only
// clock: the output's own reports of when each buffer is heard say where the song is (the logic is
// in steered_clock.h). Without a sound device or server the demo plays on silently and the clock is
// a monotonic wall clock started by playMusic(). Nothing from the audio stack is ever printed.
//
// All functions are called from one thread (the demo's main thread), in the order
// startMusic, setMusicVolume, playMusic, demoClock (once per frame), stopMusic.
#pragma once

#include <cstdint>

/// Result codes of startMusic().
enum MusicResult : int32_t {
    musicOk = 0,             ///< The song is loaded and an output stream is open.
    musicLibraryTooOld = 10, ///< libopenmpt is older than the player needs; nothing was started.
    musicStartFailed = 11,   ///< No sound output could be opened; the clock runs on the wall clock.
    musicNotLoaded = 12,     ///< The module did not load; the clock runs on the wall clock.
};

/// Starts the audio stack quietly and loads the embedded module.
/**
  Opens the default output device (44100 Hz stereo), loads the soundtrack and starts the stream
  playing silence, so that the device has settled into real time when the song starts; the song
  stops at its end instead of fading or looping. An ALSA configuration on which PortAudio's device
  scan would abort the process counts as no device.
  \return One of MusicResult. Every code leaves the player usable: after a failure playMusic()
          starts the silent wall clock instead of the song.
*/
int32_t startMusic();

/// Starts the song from its beginning (or the silent clock when no sound plays).
/**
  \remarks The song starts with the next buffer once the output runs in real time (at the latest
           after a second); the clock's zero is the moment its first frame is heard. Without
           sound the silent clock counts from this call. Calling it again while playing does nothing.
*/
void playMusic();

/// The current song position as heard, in ticks.
/**
  The position is the song time leaving the speaker now, from the output's reported delay, taken
  in whole milliseconds and converted by ticksFromMilliseconds(). It never decreases between
  calls; it is steered smoothly against jitter and jumps ahead with audio that was dropped. On an
  output that is not real time (it swallows audio, or stalls) it runs on the wall clock from the
  last good position. An output that has not started playing yet (a sink waking from suspend) holds
  it at 0, and it never passes the audio handed to the output.
  \return 0 until the song's start is heard; afterwards the clock in ticks (kTicksPerRow to a row
          of the song: the units are in timeline/clock_units.h).
*/
int32_t demoClock();

/// Sets the song's master volume.
/**
  \param volume 0 (silent) to 256 (full). Values outside are clamped for the player; the clock
         runs whatever the volume.
  \remarks May be called before or after playMusic().
*/
void setMusicVolume(int32_t volume);

/// Stops the song, releases it and closes the audio stack.
/**
  \remarks Safe to call whatever startMusic() returned, and more than once.
*/
void stopMusic();

/// Converts a song time in milliseconds to ticks: ticksFromSongMilliseconds() in 32 bits.
/**
  \param ms Song time in milliseconds.
  \return The clock in ticks: 1 ms gives 8, 3 ms give 25, 99810 ms give kFilmEndClock.
*/
int32_t ticksFromMilliseconds(int32_t ms);

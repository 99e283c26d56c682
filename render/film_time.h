// Times of the film as people type them: demo clock ticks, song seconds or minutes and seconds.
#pragma once

#include <cstdint>
#include <string>

/// Reads a time of the film into a demo clock value.
/**
  Three forms are accepted:
  - clock ticks, a whole number: "24000";
  - song seconds, a decimal number followed by 's': "12.5s";
  - minutes and seconds of the song: "1:05" or "1:05.25" (seconds below 60).
  A song time becomes whole milliseconds (digits past the third decimal are dropped, as the song
  position is read in whole milliseconds) and then ticks: (ms * 25) / 3, as the frame schedule
  counts them.
  \param text The typed time.
  \param clock Receives the clock value (0 to the largest int32) on success.
  \param problem On failure, says what is wrong with text (without naming the option).
  \return true when text is a time of one of the three forms within range.
*/
bool parseFilmTime(const char* text, int32_t& clock, std::string& problem);

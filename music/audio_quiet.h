// Keeps the audio stack from printing onto the demo's screen.
#pragma once

/// Routes the messages of ALSA, JACK and the JACK server start-up to nowhere.
/**
  Must run before Pa_Initialize(): without a sound card, PortAudio's device scan makes ALSA and
  JACK print dozens of lines to standard error. Also keeps the JACK client from launching a server.
*/
void quietAudioStack();

#include "music/audio_quiet.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <cstdlib>

namespace {

void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void dropJackMessage(const char*) {}

} // namespace

void quietAudioStack()
{
    snd_lib_error_set_handler(dropAlsaMessage);
    jack_set_error_function(dropJackMessage);
    jack_set_info_function(dropJackMessage);
    // Probing for JACK must not start a server of its own; a running server is still used.
    setenv("JACK_NO_START_SERVER", "1", 0);
}

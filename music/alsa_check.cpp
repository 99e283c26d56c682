/*
 * Searches ALSA's global configuration for a PCM entry named default or dmix; a failed read or a
 * missing pcm section counts as finding neither.
 */
#include "music/alsa_check.h"

#include <alsa/asoundlib.h>

#include <cstring>

bool alsaConfigurationIsSafe()
{
    // The same global configuration PortAudio reads next (loaded once, kept while unchanged).
    if (snd_config_update() < 0 || !snd_config) return false;
    snd_config_t* pcms = nullptr;
    if (snd_config_search(snd_config, "pcm", &pcms) < 0) return false;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, pcms)
    {
        const char* id = nullptr;
        // An entry without a readable id is skipped and the search goes on.
        if (snd_config_get_id(snd_config_iterator_entry(i), &id) < 0 || !id) continue;
        if (std::strcmp(id, "default") == 0 || std::strcmp(id, "dmix") == 0) return true;
    }
    return false;
}

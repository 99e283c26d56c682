// A look at ALSA's configuration before PortAudio scans it.
#pragma once

/// Whether PortAudio's ALSA device scan can run without aborting the process.
/**
  The scan asserts (SIGABRT) when the configuration defines no PCM it lists after the hardware
  devices, as with ALSA_CONFIG_PATH naming a missing or bare file. A configuration that defines
  "default" or "dmix" (every usual one, and any that routes the default device anywhere) is safe.
  \return false when ALSA's configuration cannot be read or defines neither.
*/
bool alsaConfigurationIsSafe();

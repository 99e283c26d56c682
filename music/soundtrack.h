// The soundtrack: an Impulse Tracker module composed and synthesised at build time by
// vantrel-modgen (assets/soundtrack) and embedded here byte for byte.
#pragma once

#include <cstddef>

/// The module's bytes; they begin with the signature "IMPM".
extern const unsigned char soundtrackModule[];
/// The module's length in bytes.
extern const size_t soundtrackModuleSize;

// The soundtrack's composition.
#pragma once

#include "assets/soundtrack/modgen/it_module.h"

/// The whole song: instruments, channels and every row, ready for the module writer.
ItModule composeSoundtrack();

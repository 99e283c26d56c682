// One run of vantrel-render: the frame schedule with every output asked for.
#pragma once

#include "render/run_options.h"

// Opens the outputs, simulates the film frame by frame as the demo would at options.fps,
// writes what options ask for and commits the files at the end. Returns the exit status: 0 on
// success; 1 after a message on standard error, with no output file left behind.
int runFilm(const RenderOptions& options);

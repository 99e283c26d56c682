// vantrel-render: the offline renderer and inspector of the Vantrel film.
#include <cstdio>
#include <string>

#include "io/output_file.h"
#include "render/film_run.h"
#include "render/option_table.h"
#include "render/render_options.h"
#include "render/video_join.h"

// Parses the options first and lets the outcome decide. Help, version and bad usage end here with
// status 0, 0 and 2, while joining and rendering return the status of the function they call.
int main(int argc, char** argv)
{
    RenderOptions options;
    std::string error;
    switch (parseRenderOptions(argc, argv, options, error)) {
    case ParseOutcome::ShowHelp:
        printRenderUsage(stdout);
        return 0;
    case ParseOutcome::ShowVersion:
        std::printf("vantrel-render %s\n", VANTREL_VERSION);
        return 0;
    case ParseOutcome::BadUsage:
        std::fprintf(stderr, "vantrel-render: %s\nTry 'vantrel-render --help' for more information.\n",
                     error.c_str());
        return 2;
    case ParseOutcome::Join:
        return joinVideoParts(options.joinOutput, options.joinParts);
    case ParseOutcome::Run:
        break;
    }
    // Comes before runFilm, which opens the outputs, so that the signal handling is in place by
    // then.
    cleanUpOutputsOnSignals();
    return runFilm(options);
}

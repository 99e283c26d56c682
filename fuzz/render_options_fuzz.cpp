// vantrel-render's command line parser on any words (the input split at NUL bytes): it never
// crashes, and every refusal says why.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/render_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> words{"vantrel-render"};
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word.push_back(static_cast<char>(data[i]));
        }
    }
    words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    RenderOptions options;
    std::string error;
    const ParseOutcome outcome = parseRenderOptions(static_cast<int>(words.size()), argv.data(), options, error);
    if (outcome == ParseOutcome::BadUsage && error.empty()) std::abort();
    if (outcome == ParseOutcome::Run && (options.fps <= 0 || options.every <= 0)) std::abort();
    return 0;
}

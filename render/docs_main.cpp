// vantrel-render-docs: writes the manual page and the bash completion of vantrel-render from its
// option table, at build time.
//   vantrel-render-docs man TEMPLATE OUTPUT   the page: TEMPLATE with its @OPTIONS@ line filled in
//   vantrel-render-docs completion OUTPUT     the bash completion
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "render/option_table.h"

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    if (!((what == "man" && argc == 4) || (what == "completion" && argc == 3))) {
        std::fprintf(stderr, "usage: vantrel-render-docs man TEMPLATE OUTPUT | completion OUTPUT\n");
        return 2;
    }
    std::string page;
    if (what == "man") {
        std::ifstream in(argv[2], std::ios::binary);
        page.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "vantrel-render-docs: cannot read %s\n", argv[2]);
            return 1;
        }
    }
    const char* output = argv[argc - 1];
    std::FILE* out = std::fopen(output, "w");
    if (!out) {
        std::perror(output);
        return 1;
    }
    if (what == "man") printManualPage(out, page);
    else printBashCompletion(out);
    return std::fclose(out) == 0 ? 0 : 1;
}

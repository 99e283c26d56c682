// vantrel-overlaygen OUTPUT ART...: draws the text art files onto one overlay picture and writes
// it as the BMP file OUTPUT (whole or not at all, so a failed run leaves no half file).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "cells/cell_tables.h"
#include "assets/overlay/overlay_art.h"
#include "assets/overlay/overlay_bmp.h"
#include "io/output_file.h"

namespace {

bool readWholeFile(const char* path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT ART...\n", argv[0]);
        return 2;
    }
    fillCellTables();  // the palette shows every index in the colours of its cell
    static OverlayCanvas canvas;
    clearCanvas(canvas);
    for (int i = 2; i < argc; ++i) {
        std::string text;
        if (!readWholeFile(argv[i], text)) {
            std::fprintf(stderr, "%s: cannot read\n", argv[i]);
            return 1;
        }
        const std::string error = drawOverlayArt(text, canvas);
        if (!error.empty()) {
            std::fprintf(stderr, "%s: %s\n", argv[i], error.c_str());
            return 1;
        }
    }
    const std::vector<uint8_t> bmp = encodeOverlayBmp(canvas);
    OutputFile picture;
    if (!picture.open(argv[1]) || !picture.write(bmp.data(), bmp.size()) || !picture.commit()) {
        std::fprintf(stderr, "vantrel-overlaygen: %s\n", picture.errorText().c_str());
        return 1;
    }
    return 0;
}

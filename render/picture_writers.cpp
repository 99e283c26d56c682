/*
 * Turns console cells or the still into file bytes and appends them to an open OutputFile. The
 * commit is left to the caller. Both writers draw into static buffers, so two calls of the same
 * writer must not overlap.
 */
#include "render/picture_writers.h"

#include <cctype>
#include <vector>

#include "driver/still.h"
#include "render/console_picture.h"
#include "render/png_encoder.h"

namespace {

bool writeBytes(OutputFile& file, const std::vector<uint8_t>& bytes, std::string& error)
{
    // The encoders return an empty vector on failure; a finished PNG holds at least its signature.
    if (bytes.empty()) {
        error = "cannot encode the picture for " + file.path();
        return false;
    }
    if (file.write(bytes.data(), bytes.size())) return true;
    error = file.errorText();
    return false;
}

}  // namespace

bool writeConsolePng(OutputFile& file, const uint32_t* cells, std::string& error)
{
    static uint8_t pixels[kPictureWidth * kPictureHeight];
    drawConsolePicture(cells, pixels);
    return writeBytes(file, encodePngIndexed(pixels, kPictureWidth, kPictureHeight, kConsolePalette.data(), 16), error);
}

bool writeStill(OutputFile& file, bool asPng, std::string& error)
{
    static uint8_t bytes[kStillBytes];
    if (!asPng) {
        stillToBgr(bytes);
        if (file.write(bytes, sizeof bytes)) return true;
        error = file.errorText();
        return false;
    }
    stillToRgb(bytes);
    return writeBytes(file, encodePngRgb(bytes, kStillWidth, kStillHeight), error);
}

bool namesPng(const std::string& path)
{
    if (path.size() < 4) return false;
    std::string suffix = path.substr(path.size() - 4);
    // The cast matters where char is signed: tolower is undefined for negative values other than
    // EOF, which bytes above 127 would give.
    for (char& c : suffix) c = char(std::tolower(static_cast<unsigned char>(c)));
    return suffix == ".png";
}

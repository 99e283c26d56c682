/*
 * Builds a whole PNG in memory. Both public functions go through encode, which deflates the rows
 * first, so a compression failure returns before anything is assembled, and then appends the
 * signature and the chunks in file order. Pixels are read as packed rows, with no padding between
 * them.
 */
#include "render/png_encoder.h"

#include <zlib.h>


namespace {

void appendBe32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// Appends a chunk: length, type, data, CRC of type and data.
void appendChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size)
{
    appendBe32(out, uint32_t(size));
    // Kept as an index, not a pointer, because the inserts may move the vector's storage.
    size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    // The length field is not part of the CRC, so it starts at the type; for the empty IEND it
    // covers just 4 bytes.
    uLong crc = crc32(0L, out.data() + typeAt, uInt(4 + size));
    appendBe32(out, uint32_t(crc));
}

// Prefixes every row with filter type 0 and deflates the whole image.
bool compressRows(const uint8_t* pixels, size_t rowBytes, uint32_t height, std::vector<uint8_t>& deflated)
{
    std::vector<uint8_t> raw;
    raw.reserve((rowBytes + 1) * height);
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), pixels + y * rowBytes, pixels + (y + 1) * rowBytes);
    }
    // compressBound gives the worst case, so there is room even for rows that do not shrink.
    // compress2 then sets size to the bytes really used, and the second resize cuts off the rest.
    uLongf size = compressBound(uLong(raw.size()));
    deflated.resize(size);
    if (compress2(deflated.data(), &size, raw.data(), uLong(raw.size()), 6) != Z_OK) return false;
    deflated.resize(size);
    return true;
}

std::vector<uint8_t> encode(const uint8_t* pixels, uint32_t width, uint32_t height, uint8_t colourType,
                            size_t bytesPerPixel, const uint8_t* paletteRgb, int paletteSize)
{
    std::vector<uint8_t> deflated;
    if (!compressRows(pixels, width * bytesPerPixel, height, deflated)) return {};

    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> out(kSignature, kSignature + 8);
    uint8_t header[13];
    // High byte first: width 640 (0x280) becomes 00 00 02 80.
    for (int i = 0; i < 4; ++i) {
        header[i] = uint8_t(width >> (24 - 8 * i));
        header[4 + i] = uint8_t(height >> (24 - 8 * i));
    }
    header[8] = 8;            // bits per sample
    header[9] = colourType;   // 2 RGB, 3 indexed
    header[10] = 0;           // deflate
    header[11] = 0;           // adaptive filtering (every row uses filter 0)
    header[12] = 0;           // not interlaced
    appendChunk(out, "IHDR", header, sizeof header);
    // PLTE has to come before IDAT; 16 colours make 48 bytes.
    if (paletteRgb) appendChunk(out, "PLTE", paletteRgb, size_t(paletteSize) * 3);
    appendChunk(out, "IDAT", deflated.data(), deflated.size());
    appendChunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace

std::vector<uint8_t> encodePngIndexed(const uint8_t* indices, uint32_t width, uint32_t height,
                                      const uint8_t* paletteRgb, int paletteSize)
{
    return encode(indices, width, height, 3, 1, paletteRgb, paletteSize);
}

std::vector<uint8_t> encodePngRgb(const uint8_t* rgb, uint32_t width, uint32_t height)
{
    return encode(rgb, width, height, 2, 3, nullptr, 0);
}

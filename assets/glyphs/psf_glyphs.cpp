// Converts an 8 x 8 PSF console font (gzip-compressed, with a Unicode table) into the C++ source
// of the code page 437 glyph table used by vantrel-render, so the program needs no font at run
// time. Usage: vantrel_fontgen FONT.psf.gz OUTPUT.cpp
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// Unicode of every code page 437 byte; byte 0 shows as a blank, like on the console.
const uint16_t kCp437Unicode[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B,
    0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043,
    0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B,
    0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073,
    0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The glyphs a console picture cannot do without: printable ASCII and the three shade blocks.
bool isRequired(int code) { return (code >= 0x20 && code <= 0x7E) || (code >= 176 && code <= 178); }

bool readAll(const char* path, std::vector<uint8_t>& bytes)
{
    gzFile file = gzopen(path, "rb");
    if (!file) return false;
    uint8_t chunk[4096];
    int n;
    while ((n = gzread(file, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    bool ok = n == 0;
    gzclose(file);
    return ok;
}

uint32_t readLe32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Glyph bitmaps of an 8-pixel-wide, 8-row font and the first glyph of every Unicode value.
struct Font {
    std::vector<const uint8_t*> glyphs;
    std::map<uint32_t, size_t> glyphOfCode;
};

// Decodes one UTF-8 sequence of the PSF2 table at b[i]; advances i.
uint32_t decodeUtf8(const std::vector<uint8_t>& b, size_t& i, size_t end)
{
    uint32_t c = b[i++];
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    c &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
    while (more-- > 0 && i < end) c = c << 6 | (b[i++] & 0x3F);
    return c;
}

bool parseFont(const std::vector<uint8_t>& b, Font& font, const char*& problem)
{
    size_t glyphCount, glyphBytes, glyphStart, tableStart;
    bool psf2 = false;
    if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
        glyphCount = (b[2] & 1) ? 512 : 256;
        glyphBytes = b[3];
        glyphStart = 4;
        if (!(b[2] & 2)) { problem = "the font has no Unicode table"; return false; }
        if (glyphBytes != 8) { problem = "the font is not 8 rows high"; return false; }
    } else if (b.size() >= 32 && readLe32(b, 0) == 0x864AB572u) {
        psf2 = true;
        glyphStart = readLe32(b, 8);
        if (!(readLe32(b, 12) & 1)) { problem = "the font has no Unicode table"; return false; }
        glyphCount = readLe32(b, 16);
        glyphBytes = readLe32(b, 20);
        if (readLe32(b, 24) != 8 || readLe32(b, 28) != 8) { problem = "the font is not 8 x 8"; return false; }
    } else {
        problem = "not a PSF font";
        return false;
    }
    tableStart = glyphStart + glyphCount * glyphBytes;
    if (tableStart > b.size()) { problem = "the font is truncated"; return false; }
    for (size_t g = 0; g < glyphCount; ++g) font.glyphs.push_back(&b[glyphStart + g * glyphBytes]);

    size_t i = tableStart, glyph = 0;
    bool inSequence = false;  // sequences of combining characters name no single code point
    while (i < b.size() && glyph < glyphCount) {
        uint32_t code;
        if (psf2) {
            if (b[i] == 0xFF) { ++i; ++glyph; inSequence = false; continue; }
            if (b[i] == 0xFE) { ++i; inSequence = true; continue; }
            code = decodeUtf8(b, i, b.size());
        } else {
            if (i + 1 >= b.size()) break;
            code = uint32_t(b[i]) | uint32_t(b[i + 1]) << 8;
            i += 2;
            if (code == 0xFFFF) { ++glyph; inSequence = false; continue; }
            if (code == 0xFFFE) { inSequence = true; continue; }
        }
        if (!inSequence) font.glyphOfCode.emplace(code, glyph);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vantrel_fontgen FONT.psf.gz OUTPUT.cpp\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!readAll(argv[1], bytes)) {
        std::fprintf(stderr, "vantrel_fontgen: cannot read %s\n", argv[1]);
        return 1;
    }
    Font font;
    const char* problem = "";
    if (!parseFont(bytes, font, problem)) {
        std::fprintf(stderr, "vantrel_fontgen: %s: %s\n", argv[1], problem);
        return 1;
    }
    uint8_t table[256][8] = {};
    bool complete = true;
    for (int code = 0; code < 256; ++code) {
        auto found = font.glyphOfCode.find(kCp437Unicode[code]);
        if (found == font.glyphOfCode.end() && kCp437Unicode[code] == 0x00A0)
            found = font.glyphOfCode.find(0x0020);  // no-break space looks like a space
        if (found == font.glyphOfCode.end()) {
            if (isRequired(code)) {
                std::fprintf(stderr, "vantrel_fontgen: %s has no glyph for U+%04X (byte %d)\n", argv[1],
                             kCp437Unicode[code], code);
                complete = false;
            }
            continue;  // an unknown symbol shows as a blank
        }
        for (int row = 0; row < 8; ++row) table[code][row] = font.glyphs[found->second][row];
    }
    if (!complete) return 1;

    std::FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::fprintf(stderr, "vantrel_fontgen: cannot create %s\n", argv[2]);
        return 1;
    }
    const char* name = argv[1];
    for (const char* p = argv[1]; *p; ++p)
        if (*p == '/') name = p + 1;
    std::fprintf(out, "// Code page 437 glyphs converted by vantrel_fontgen from the console font %s\n", name);
    std::fprintf(out, "// (Debian console-setup-linux, public domain). Generated; do not edit.\n");
    std::fprintf(out, "#include \"assets/glyphs/console_glyphs.h\"\n\n");
    std::fprintf(out, "const uint8_t consoleGlyphs[256][8] = {\n");
    for (int code = 0; code < 256; ++code) {
        std::fprintf(out, "    {");
        for (int row = 0; row < 8; ++row) std::fprintf(out, "0x%02X%s", table[code][row], row < 7 ? ", " : "");
        std::fprintf(out, "},  // %d\n", code);
    }
    std::fprintf(out, "};\n");
    bool written = std::fclose(out) == 0;
    if (!written) {
        std::fprintf(stderr, "vantrel_fontgen: cannot write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}

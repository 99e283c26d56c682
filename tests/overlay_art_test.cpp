// The built overlay picture "varad.dat": its BMP form, where its pictures sit, its palette, and
// that the demo's loader finds every cell of the text art at its picture row and column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cells/cell_tables.h"
#include "cells/overlay_picture.h"
#include "cells/overlay_windows.h"
#include "tests/program_run.h"
#include "tests/scratch_folder.h"

namespace {

const std::string kBinDir = VANTREL_BIN_DIR;
const std::string kArtDir = std::string(VANTREL_SOURCE_DIR) + "/assets/overlay/";
const std::string kOverlayPath = kBinDir + "/varad.dat";
constexpr size_t kPixelStart = 1078;
constexpr int kRows = 256;
constexpr int kColumns = 80;
constexpr uint8_t kTransparent = 255;

// An overlay window as the art sees it: the picture rows it shows and the file that draws them.
struct ArtWindow {
    int firstRow;
    int lastRow;
    const char* artFile;
    bool lettering;
    int mostCells;
};

constexpr int kScreenCells = 80 * 50;

// The art of each overlay window, in window order: its file, whether it is lettering (words, as
// opposed to a flare of light that fades into the scene) and how many screen cells it may cover.
struct ArtFile {
    const char* name;
    bool lettering;
    int mostCells;
};
constexpr ArtFile kArtFiles[] = {
    {"1_welcome.txt", true, kScreenCells},
    {"2_title.txt", true, kScreenCells},
    {"3_subtitle.txt", true, kScreenCells},
    // Shown over the tube scene's colour accents: most of the scene stays in sight.
    {"4_greetings.txt", true, kScreenCells * 30 / 100},
    {"5_credits.txt", true, kScreenCells * 30 / 100},
    {"6_beam.txt", false, kScreenCells},
    {"7_the_end.txt", true, kScreenCells},
};
static_assert(std::size(kArtFiles) == std::size(kOverlayWindows));

// The picture rows of the windows the demo lays, with their art files.
std::vector<ArtWindow> artWindows()
{
    std::vector<ArtWindow> windows;
    for (size_t i = 0; i < std::size(kOverlayWindows); ++i) {
        const OverlayWindow& window = kOverlayWindows[i];
        windows.push_back({window.pictureRow, window.pictureRow + window.rowCount - 1, kArtFiles[i].name,
                           kArtFiles[i].lettering, kArtFiles[i].mostCells});
    }
    return windows;
}

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t littleEndian(const std::vector<uint8_t>& bytes, size_t at, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[at + static_cast<size_t>(i)];
    return value;
}

bool isWindowRow(int row)
{
    for (const ArtWindow& window : artWindows())
        if (row >= window.firstRow && row <= window.lastRow)
            return true;
    return false;
}

// Picture row 0 is the top; the file stores the bottom row first.
uint8_t pixelAt(const std::vector<uint8_t>& file, int row, int column)
{
    return file[kPixelStart + static_cast<size_t>((kRows - 1 - row) * kColumns + column)];
}

class OverlayArtFile : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        file = readBytes(kOverlayPath);
        buildCellTables();
    }
    void SetUp() override
    {
        ASSERT_GE(file.size(), kPixelStart + kRows * kColumns)
            << kOverlayPath << " is missing or short; build the vantrel_overlay target first";
    }
    static inline std::vector<uint8_t> file;
};

TEST_F(OverlayArtFile, IsAnEightBitBmpOf80By256WithBottomUpRowsAt1078)
{
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(littleEndian(file, 2, 4), file.size());
    EXPECT_EQ(littleEndian(file, 10, 4), kPixelStart);
    EXPECT_EQ(littleEndian(file, 14, 4), 40u);           // information header size
    EXPECT_EQ(littleEndian(file, 18, 4), 80u);           // width
    EXPECT_EQ(littleEndian(file, 22, 4), 256u);          // height, positive: bottom-up
    EXPECT_EQ(littleEndian(file, 26, 2), 1u);            // planes
    EXPECT_EQ(littleEndian(file, 28, 2), 8u);            // bits per pixel
    EXPECT_EQ(littleEndian(file, 30, 4), 0u);            // no compression
    EXPECT_EQ(littleEndian(file, 46, 4), 256u);          // palette entries
    EXPECT_EQ(file.size(), kPixelStart + kRows * kColumns);
}

TEST_F(OverlayArtFile, OnlyTheWindowRowsHoldCellsAndEveryWindowHasAPicture)
{
    for (const ArtWindow& window : artWindows()) {
        int cells = 0;
        for (int row = window.firstRow; row <= window.lastRow; ++row)
            for (int column = 0; column < kColumns; ++column)
                cells += pixelAt(file, row, column) != kTransparent;
        EXPECT_GT(cells, 0) << window.artFile << " draws nothing";
    }
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const uint8_t pixel = pixelAt(file, row, column);
            ASSERT_TRUE(pixel < 128 || pixel == kTransparent)
                << "pixel " << int(pixel) << " at row " << row << " column " << column;
            if (!isWindowRow(row)) {
                ASSERT_EQ(pixel, kTransparent) << "row " << row << " column " << column;
            }
        }
}

// A blank shows its background; a shade block lies between its background and foreground,
// nearer the background for the light shade and nearer the foreground for the dark one.
// Letters sit on a backing of their own: no scene shows through inside or between them, or next to
// them, whatever is behind (the white globe, a flash); the greetings and credits cover at most
// 30% of the screen.
TEST_F(OverlayArtFile, LettersSitOnASolidBackingAndLeaveTheSceneAroundThem)
{
    auto opaque = [&](int row, int column) { return pixelAt(file, row, column) != kTransparent; };
    auto letter = [&](int row, int column) { return opaque(row, column) && pixelAt(file, row, column) / 8 > 0; };
    for (const ArtWindow& window : artWindows()) {
        int cells = 0, seeThrough = 0;
        std::string firstSeen;
        auto mustBeOpaque = [&](int row, int column) {
            if (opaque(row, column)) return;
            if (seeThrough++ == 0) firstSeen = "row " + std::to_string(row) + " column " + std::to_string(column);
        };
        for (int row = window.firstRow; row <= window.lastRow; ++row) {
            int first = kColumns, last = -1;
            for (int column = 0; column < kColumns; ++column) {
                cells += opaque(row, column);
                if (!letter(row, column)) continue;
                first = std::min(first, column);
                last = std::max(last, column);
                if (!window.lettering) continue;
                for (int r = std::max(window.firstRow, row - 1); r <= std::min(window.lastRow, row + 1); ++r)
                    for (int c = std::max(0, column - 1); c <= std::min(kColumns - 1, column + 1); ++c) mustBeOpaque(r, c);
            }
            for (int column = first; window.lettering && column <= last; ++column) mustBeOpaque(row, column);
        }
        EXPECT_EQ(seeThrough, 0) << window.artFile << ": the scene shows through among the letters, first at "
                                 << firstSeen;
        EXPECT_LE(cells, window.mostCells) << window.artFile;
    }
}

TEST_F(OverlayArtFile, PaletteShowsEveryCellInItsScreenColours)
{
    constexpr uint32_t kConsoleColours[16] = {
        0x000000, 0x0000A8, 0x00A800, 0x00A8A8, 0xA80000, 0xA800A8, 0xA85400, 0xA8A8A8,
        0x545454, 0x5454FC, 0x54FC54, 0x54FCFC, 0xFC5454, 0xFC54FC, 0xFCFC54, 0xFCFCFC};
    const auto paletteEntry = [&](int index) {
        const size_t at = 54 + static_cast<size_t>(index) * 4;  // blue, green, red, 0
        return uint32_t(file[at + 2]) << 16 | uint32_t(file[at + 1]) << 8 | file[at];
    };
    for (int index = 0; index < 128; ++index) {
        const ConsoleCell cell = normalCells[index];
        const uint32_t background = kConsoleColours[(cell >> 20) & 15];
        const uint32_t foreground = kConsoleColours[(cell >> 16) & 15];
        const uint32_t shown = paletteEntry(index);
        for (int shift = 0; shift <= 16; shift += 8) {
            const int b = int(background >> shift & 255);
            const int f = int(foreground >> shift & 255);
            const int p = int(shown >> shift & 255);
            const int towardsBackground = std::abs(p - b);
            const int towardsForeground = std::abs(p - f);
            ASSERT_EQ(towardsBackground + towardsForeground, std::abs(f - b)) << "index " << index;
            switch (cellCharacter(cell)) {
            case kBlankCharacter: ASSERT_EQ(p, b) << "index " << index; break;
            case kLightShade: ASSERT_LE(towardsBackground, towardsForeground) << "index " << index; break;
            case kDarkShade: ASSERT_GE(towardsBackground, towardsForeground) << "index " << index; break;
            }
        }
    }
    const uint32_t transparentColour = paletteEntry(kTransparent);
    for (int index = 128; index < 256; ++index)
        EXPECT_EQ(paletteEntry(index), transparentColour) << "index " << index;
    for (int index = 0; index < 128; ++index)
        EXPECT_NE(paletteEntry(index), transparentColour) << "index " << index;
}

// Reads one art file in its simplest form (keys, one rows line, the art rows) into
// picture[row][column]; returns false when the file is not there.
bool readArt(const std::string& path, int (&picture)[kRows][kColumns])
{
    std::ifstream in(path);
    if (!in)
        return false;
    int pixelOf[256];
    std::fill(std::begin(pixelOf), std::end(pixelOf), -1);
    int row = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("key ", 0) == 0) {
            std::istringstream rest(line.substr(6, line.find('#', 6) - 6));
            std::string first;
            rest >> first;
            int colour = 0;
            pixelOf[static_cast<unsigned char>(line[4])] =
                first == "clear" ? kTransparent : (rest >> colour, std::stoi(first) * 8 + colour);
        } else if (line.rfind("rows ", 0) == 0) {
            row = std::stoi(line.substr(5));
        } else if (line.rfind("|", 0) == 0 && row >= 0 && line.size() == kColumns + 2) {
            for (int column = 0; column < kColumns; ++column)
                picture[row][column] = pixelOf[static_cast<unsigned char>(line[column + 1u])];
            ++row;
        }
    }
    return true;
}

TEST_F(OverlayArtFile, LoaderFindsEveryArtCellAtItsPictureRowAndColumn)
{
    static int art[kRows][kColumns];
    for (auto& row : art)
        std::fill(std::begin(row), std::end(row), kTransparent);
    for (const ArtWindow& window : artWindows())
        ASSERT_TRUE(readArt(kArtDir + window.artFile, art)) << window.artFile;

    ASSERT_TRUE(loadOverlayPictureFrom(kOverlayPath.c_str()));
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
            ASSERT_EQ(OverlayPicture[row][column], uint32_t(art[row][column]))
                << "picture row " << row << " column " << column;
}

// The tool refuses broken art with a non-zero status and leaves no output behind.
TEST(OverlayArtTool, RejectsBrokenArtAndWritesNothing)
{
    const std::string row80(80, '.');
    struct Case {
        const char* fault;
        std::string art;
    };
    const Case cases[] = {
        {"a short row", "key . clear\nrows 0-0\n|" + row80.substr(1) + "|\n"},
        {"a character without key", "key . clear\nrows 0-0\n|" + row80.substr(1) + "x|\n"},
        {"a level past 15", "key . clear\nkey x 16 0\nrows 0-0\n|" + row80 + "|\n"},
        {"a row drawn twice", "key . clear\nrows 0-0\n|" + row80 + "|\nrows 0-0\n|" + row80 + "|\n"},
        {"fewer rows than announced", "key . clear\nrows 0-1\n|" + row80 + "|\n"},
        {"a key defined twice", "key . clear\nkey . 1 1\n"},
    };
    const ScratchFolder folder("overlay_art_tool_");
    ASSERT_FALSE(folder.path.empty());
    const std::string output = (folder.path / "out.dat").string();
    const std::string art = (folder.path / "art.txt").string();
    ProgramLaunch builder{{output, art}};
    builder.program = kBinDir + "/vantrel-overlaygen";
    for (const Case& c : cases) {
        std::filesystem::remove(output);
        std::ofstream(art) << c.art;
        EXPECT_FALSE(runProgram(builder).exited(0)) << c.fault;
        EXPECT_FALSE(std::filesystem::exists(output)) << c.fault;
    }
    std::ofstream(art) << "key . clear\nkey x 8 1\nrows 255-255\n|x" + row80.substr(1) + "|\n";
    const ProgramResult built = runProgram(builder);
    ASSERT_TRUE(built.exited(0)) << built.err;
    const std::vector<uint8_t> written = readBytes(output);
    ASSERT_EQ(written.size(), kPixelStart + kRows * kColumns);
    EXPECT_EQ(written[kPixelStart], 8 * 8 + 1);  // picture row 255 is stored first
    EXPECT_EQ(written[kPixelStart + 1], kTransparent);
}

}  // namespace

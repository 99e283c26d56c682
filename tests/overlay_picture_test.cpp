/*
 * Checks how the overlay loader turns a file on disk into the global table OverlayPicture. The
 * tests mostly write a file into a scratch folder of their own, load it, and compare the table
 * with the bytes written, using one helper that maps a file position to a table entry. The table
 * outlives each test, so those that expect a blank picture first fill it with a non-zero value;
 * otherwise zeros left from earlier could pass for a clearing.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cells/cell_mapping.h"
#include "cells/overlay_picture.h"
#include "tests/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

class OverlayFile : public ::testing::Test {
protected:
    ScratchFolder scratch{"overlay_test_"};
    // Initialised from scratch, so it must stay declared after it: members are built in
    // declaration order.
    const fs::path folder = scratch.path;

    void SetUp() override { ASSERT_FALSE(folder.empty()); }

    // Writes a file of the given header bytes (any content) followed by the pixel bytes.
    std::string writeFile(const std::string& name, size_t headerBytes, const std::vector<uint8_t>& pixels)
    {
        // The filler is neither zero nor a valid BMP header, so a loader that checked the header,
        // or took header bytes for pixels, would fail the tests.
        std::vector<uint8_t> bytes(headerBytes, 0xEE);
        bytes.insert(bytes.end(), pixels.begin(), pixels.end());
        const std::string path = (folder / name).string();
        std::FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        // ASSERT_NE needs a function returning void, so the failure is recorded above and the null
        // handle is skipped here.
        if (file != nullptr) {
            // With no header and no pixels the vector is empty and its data() may be null; the
            // file is then created with length 0.
            if (!bytes.empty()) {
                EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
            }
            std::fclose(file);
        }
        return path;
    }

    static void fillPicture(uint32_t value)
    {
        for (auto& row : OverlayPicture)
            for (uint32_t& entry : row)
                entry = value;
    }

    // Byte 0 is row 255 column 0, byte 79 ends that row, and byte 80 starts row 254.
    static uint32_t pictureAtByte(int k) { return OverlayPicture[255 - k / 80][k % 80]; }
};

std::vector<uint8_t> patternPixels(size_t count)
{
    // The k / 80 term shifts the pattern by one more per row: byte 80 is 560 + 1 = 561, stored as
    // 49.
    std::vector<uint8_t> pixels(count);
    for (size_t k = 0; k < count; ++k)
        pixels[k] = static_cast<uint8_t>(k * 7 + k / 80);
    return pixels;
}

TEST_F(OverlayFile, PixelsAreReadBottomUpWhateverTheHeaderSays)
{
    std::vector<uint8_t> pixels = patternPixels(kOverlayPixelBytes + 300);  // bytes past the picture are ignored
    pixels[0] = 5;
    pixels[kOverlayPixelBytes - 1] = 200;
    ASSERT_TRUE(loadOverlayPictureFrom(writeFile("picture.dat", 1078, pixels).c_str()));

    EXPECT_EQ(OverlayPicture[255][0], 5u);
    EXPECT_EQ(OverlayPicture[0][79], 200u);
    for (int k = 0; k < kOverlayPixelBytes; ++k)
        ASSERT_EQ(pictureAtByte(k), pixels[k]) << "pixel byte " << k;
}

TEST_F(OverlayFile, AShortFileRepeatsItsLastPixelByte)
{
    // 100 bytes fill row 255 and the first 20 columns of row 254; the rest must repeat byte 99,
    // which is 693 + 1 = 694, stored as 182.
    const std::vector<uint8_t> pixels = patternPixels(100);
    ASSERT_TRUE(loadOverlayPictureFrom(writeFile("short.dat", 1078, pixels).c_str()));
    for (int k = 0; k < kOverlayPixelBytes; ++k)
        ASSERT_EQ(pictureAtByte(k), pixels[k < 100 ? k : 99]) << "pixel byte " << k;
}

TEST_F(OverlayFile, AFileWithoutPixelBytesLeavesThePictureBlank)
{
    // An empty file, a cut header and a bare header all count as loaded, yet must clear the table.
    // Opening with "wb" truncates the file, so the lengths don't add up between turns.
    for (size_t headerBytes : {size_t{0}, size_t{500}, size_t{1078}}) {
        fillPicture(77);
        EXPECT_TRUE(loadOverlayPictureFrom(writeFile("header_only.dat", headerBytes, {}).c_str()));
        for (int k = 0; k < kOverlayPixelBytes; ++k)
            ASSERT_EQ(pictureAtByte(k), 0u) << headerBytes << " bytes, pixel byte " << k;
    }
}

TEST_F(OverlayFile, NoFileLeavesThePictureBlankAndItsWindowsBlack)
{
    buildCellTables();
    fillPicture(200);
    EXPECT_FALSE(loadOverlayPictureFrom((folder / "missing.dat").c_str()));
    for (int k = 0; k < kOverlayPixelBytes; ++k)
        ASSERT_EQ(pictureAtByte(k), 0u) << "pixel byte " << k;

    // Each cell starts as 7687, which mapCells must turn into normalCells[127]. The overlay then
    // replaces rows 17 to 32 with the cell of entry 0, so a blank picture still covers the scene
    // there. The tables must be built first, as the expected values come from them too.
    std::vector<uint32_t> frame(kScreenCells, 960 * 8 + 7);
    mapCells(frame.data(), 0);
    applyOverlays(frame.data(), 16000);
    for (int y = 0; y < kScreenRows; ++y)
        for (int x = 0; x < kScreenColumns; ++x)
            ASSERT_EQ(frame[y * kScreenColumns + x], y >= 17 && y <= 32 ? normalCells[0] : normalCells[127])
                << "row " << y << " column " << x;
}

// Anything but a regular file counts as no picture, and is not waited on: a FIFO without a
// writer, a folder, a device that never ends.
TEST_F(OverlayFile, OnlyARegularFileIsRead)
{
    const fs::path fifo = folder / "fifo.dat";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder / "folder.dat");
    for (const fs::path& path : {fifo, folder / "folder.dat", fs::path("/dev/zero")}) {
        fillPicture(200);
        EXPECT_FALSE(loadOverlayPictureFrom(path.c_str())) << path;
        EXPECT_EQ(pictureAtByte(0), 0u) << path;
    }
}

// Runs the loader with the current folder set to folder, and goes back afterwards.
bool loadFromInside(const fs::path& folder)
{
    // The current folder belongs to the whole process, so leaving it changed would affect later
    // tests.
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    const bool loaded = loadOverlayPicture();
    fs::current_path(before);
    return loaded;
}

TEST_F(OverlayFile, TheDefaultPictureComesFromTheCurrentFolder)
{
    std::vector<uint8_t> pixels = patternPixels(kOverlayPixelBytes);
    // The pattern's own first byte is 0, the same as a cleared table; 42 proves that the file was
    // read.
    pixels[0] = 42;
    writeFile("varad.dat", 1078, pixels);
    fillPicture(0);
    ASSERT_TRUE(loadFromInside(folder));
    EXPECT_EQ(OverlayPicture[255][0], 42u);
}

TEST_F(OverlayFile, TheDefaultPictureFallsBackToTheExecutablesFolder)
{
    // On Linux this link names the running executable, whatever the current folder is.
    const fs::path beside = fs::read_symlink("/proc/self/exe").parent_path() / "varad.dat";
    if (!fs::exists(beside))
        GTEST_SKIP() << "no varad.dat beside the test executable";
    ASSERT_TRUE(loadOverlayPictureFrom(beside.c_str()));
    // A copy is needed because the next load overwrites OverlayPicture.
    static uint32_t expected[kOverlayRows][kOverlayColumns];
    std::memcpy(expected, OverlayPicture, sizeof expected);

    fillPicture(0);
    ASSERT_TRUE(loadFromInside(folder));  // folder holds no varad.dat
    EXPECT_EQ(std::memcmp(expected, OverlayPicture, sizeof expected), 0);

    // A FIFO named varad.dat is no picture: the one beside the executable is read.
    ASSERT_EQ(mkfifo((folder / "varad.dat").c_str(), 0600), 0);
    fillPicture(0);
    ASSERT_TRUE(loadFromInside(folder));
    EXPECT_EQ(std::memcmp(expected, OverlayPicture, sizeof expected), 0);
}

}  // namespace

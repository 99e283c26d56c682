// The overlay picture: 256 rows x 80 columns of cell-table indices, read once from "varad.dat",
// an 8-bit BMP whose pixel bytes are used directly (its headers and colours are not looked at).
#pragma once

#include <cstdint>

#include "cells/screen.h"

constexpr int kOverlayRows = 256;
constexpr int kOverlayColumns = kScreenColumns;
// Pixel values from here up are transparent; below it they index normalCells.
constexpr uint32_t kOverlayTransparent = 128;
// Offset of the pixel bytes in the file (14 + 40 + 256 * 4 bytes of headers and palette).
constexpr long kOverlayPixelOffset = 1078;
constexpr int kOverlayPixelBytes = kOverlayRows * kOverlayColumns;

// Row 0 at the top; each entry holds one pixel byte (0..255). All 0 until a file has been read.
extern uint32_t OverlayPicture[kOverlayRows][kOverlayColumns];

// Reads the picture from the file at path: 20480 pixel bytes from byte 1078 on, stored bottom-up
// (the first 80 bytes are row 255). Bytes past the pixel data are ignored. A short file repeats
// the last pixel byte it holds for the rest of the picture; a file without a single pixel byte
// leaves the picture all 0. Returns false, with the picture all 0, when the file cannot be opened
// or is not a regular file (a FIFO, a device or a folder is never read); true otherwise. Prints
// nothing. When pixelBytes is given it receives how many pixel bytes the file held (0 for a file
// that is empty or ends before byte 1078, kOverlayPixelBytes for a whole picture).
bool loadOverlayPictureFrom(const char* path, int* pixelBytes = nullptr);

// Reads "varad.dat" from the first folder where it can be read (missing, or not a regular file,
// counts as not there): the current folder, the folder of the running executable, the installed
// data folder (installedOverlayFolder), and last the data folder the build was configured to
// install into. Returns false (picture all 0) when none has it.
bool loadOverlayPicture();

// The installed data folder as seen from the running executable: for a program in PREFIX/bin,
// PREFIX/share/vantrel. For messages about where the picture was looked for.
const char* installedOverlayFolder();

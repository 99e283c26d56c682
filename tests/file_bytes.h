// Small file helpers for tests: a whole file or descriptor read into a string, a file written,
// what kind of file a path names.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Every byte of the file at path; "" when it cannot be read.
inline std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes text as the whole of the file at path (created or truncated).
inline void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Reads fd until its end (or an error) and returns what came.
inline std::string readAll(int fd)
{
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    return text;
}

// Whether path itself (not what a link names) is a character device.
inline bool isCharacterDevice(const char* path)
{
    struct stat info {};
    return lstat(path, &info) == 0 && S_ISCHR(info.st_mode);
}

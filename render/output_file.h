// Output files that appear whole or not at all: written to a temporary file in the same folder
// and renamed over the final name when complete. A link at the final name is replaced, never
// followed. Temporary files still open are removed when the program is stopped by SIGINT,
// SIGTERM or SIGHUP.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Removes the temporary file unless commit succeeded.
    ~OutputFile();

    // Creates the temporary file for path. On failure returns false with a message naming path.
    bool open(const std::string& path, std::string& error);
    // Appends size bytes. On failure returns false with a message.
    bool write(const void* bytes, size_t size, std::string& error);
    // Closes the temporary file and renames it to the final name. On failure the temporary file
    // is removed and the message names the final path.
    bool commit(std::string& error);
    // Removes the temporary file (nothing happens once committed or when never opened).
    void discard();

    // The temporary file's path while open (for writers that need a path of their own).
    const std::string& temporaryPath() const { return temporaryPath_; }
    // Closes the stream but keeps the temporary file, for a writer that fills it by path.
    bool closeStream(std::string& error);
    const std::string& path() const { return path_; }
    bool isOpen() const { return !temporaryPath_.empty(); }

private:
    std::string path_;
    std::string temporaryPath_;
    std::FILE* stream_ = nullptr;
    int registrySlot_ = -1;
};

// Installs the signal handlers that remove the open temporary files. Called once at start-up.
void removeTemporaryFilesOnSignals();

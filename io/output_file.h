// Every file the programs write goes through OutputFile.
//
// A new file, a regular file or a link to a regular file is replaced whole or not at all: the bytes
// go to an unnamed temporary file in the target's folder (O_TMPFILE), which commit() syncs and links
// into place; where the file system has no unnamed files, to a hidden named one (".NAME.tmp-XXXXXX")
// that is removed again on failure and, with cleanUpOutputsOnSignals(), on a signal. Anything else
// (a device, a FIFO, a socket, a terminal, /dev/stdout) is opened and written in place, never
// removed or replaced; a link to one is followed to it. The name "-" is standard output, and so is
// /dev/stdout: both write through the program's own descriptor, at its offset, in its append mode.
//
// Plain POSIX and C++: this library sits below everything else and includes nothing from the rest
// of the tree.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

/// How OutputFile::open treats the path it is given. Combine with |.
enum OutputFlags : unsigned {
    /// A symbolic link at the path is followed; the file it names is written (the default).
    kOutputFollowLinks = 0,
    /// A symbolic link at the path is itself replaced by the new file, never followed.
    kOutputReplaceLinks = 1u << 0,
    /// A FIFO that nobody reads is an error at once instead of a wait for a reader.
    kOutputNoWait = 1u << 1,
};

/// One output being written. Not copyable; one object may be opened again after commit or abandon.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    /// Abandons the output unless it was committed.
    ~OutputFile();

    /// Opens path for writing and checks everything that can be checked before the first byte:
    /// the folder exists and takes a new file, the name is legal, the target is no folder.
    /// A file to be replaced is left untouched until commit(). Opening a FIFO waits for a reader
    /// unless kOutputNoWait is given.
    /// \param path The file to write, or "-" for standard output.
    /// \param flags OutputFlags.
    /// \return true when open; false with errorText() naming path and the reason.
    bool open(const std::string& path, unsigned flags = kOutputFollowLinks);

    /// Appends size bytes (all of them: short writes and interruptions are retried).
    /// \return true on success; false with errorText() set. The output stays open (abandon it).
    bool write(const void* bytes, size_t size);

    /// Finishes the output: a replaced file is synced to disk and put in place under its name in one
    /// step, an output written in place is closed.
    /// \return true when done; false with errorText() set, the old file at the path as it was and
    ///         no temporary file left. Either way the object is closed afterwards.
    bool commit();

    /// Drops the output: a temporary file is removed, the target stays as it was (an output
    /// written in place keeps what was written). Does nothing when not open.
    void abandon();

    /// The message of the last failure, e.g. "cannot create out/x.bin: No such file or directory".
    /// Empty when nothing failed.
    const std::string& errorText() const { return error_; }
    /// The path given to open().
    const std::string& path() const { return path_; }
    bool isOpen() const { return kind_ != Kind::Closed; }
    /// True when the target is written in place (a device, a FIFO, a socket, standard output):
    /// nothing is renamed at the end, and the output may not be seekable.
    bool writesInPlace() const { return kind_ == Kind::InPlace; }
    /// True when both outputs are open on the same file, so that one would replace or mix into the
    /// other: the same inode where the target exists or is written in place, else the same name in
    /// the same folder. A character device (/dev/null, a terminal) keeps nothing, so two outputs
    /// may share one.
    bool sameTargetAs(const OutputFile& other) const;
    /// True when the folder of a file to be replaced has been removed since open(), so that
    /// commit() would fail: a long run can say so at once instead of at its end. False for an
    /// output written in place.
    bool folderRemoved() const;
    /// The open descriptor the bytes go to (-1 when closed), for a writer of its own such as a
    /// child process; the file is still finished with commit() or abandon().
    int descriptor() const { return fd_; }

private:
    enum class Kind { Closed, InPlace, Unnamed, Named };

    bool fail(const char* what, int error);
    bool openInPlace(const std::string& target, unsigned flags);
    bool openReplacement(const std::string& target);
    bool linkIntoPlace();
    void closeAll();

    std::string path_;
    std::string error_;
    Kind kind_ = Kind::Closed;
    int fd_ = -1;
    int folderFd_ = -1;          // the folder of the file to replace
    std::string name_;           // its name in that folder
    std::string temporaryName_;  // a named temporary file in that folder, while there is one
    int temporarySlot_ = -1;     // its entry in the signal clean-up list
    // What sameTargetAs compares: the target's device and inode where it exists, else the
    // folder's together with name_.
    bool targetExists_ = false;
    bool characterDevice_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

/// Makes a signal that ends the program remove the named temporary files of outputs still open.
/// Installed for every signal whose default is to end the program, except those ignored at start
/// (a program started by nohup keeps ignoring SIGHUP). A handler already in place is called after
/// the clean-up; else the signal then acts as it would have. Call once, after the program's own
/// handlers are in place. Unnamed temporary files need none of this: they vanish by themselves.
void cleanUpOutputsOnSignals();

/// Makes open() use named temporary files even where the file system has unnamed ones, so that
/// tests can reach the path taken on such file systems.
void useNamedTemporaryFiles(bool named);

// The file the host program writes its image to. What OUTPUT names decides how
// it is written (OutputKind): a file with a name is written under a temporary
// name in its own folder and renamed into place only after every byte is
// written and the file is closed, so that a write that fails part-way (disk
// full, file-size limit, a signal) leaves the old file, which may be the
// program's own input, as it was. While the temporary file exists its name is
// published for the program's signal handlers (EndingSignals.h), which remove
// it on the way out; so is the cut-back of a file written through an open
// descriptor.
#pragma once

#include <cstddef>
#include <string>

#include "EndingSignals.h"

namespace testhost {

// What OUTPUT is once its links are followed, and how it is written. A link
// to an open file (/dev/stdout, /dev/fd/N, /proc/self/fd/N, a shell's >(...))
// stands for the file open there.
enum class OutputKind {
    // No file yet: made under a temporary name in the folder it is to be in,
    // and renamed into place once whole.
    NewFile,
    // A regular file with a name, reached by that name or through a link to a
    // descriptor that is not this program's own for writing (standard input,
    // a descriptor open for reading, another process's): replaced the same
    // way, once a check found its user may write it, with its permissions.
    NamedFile,
    // This program's own descriptor, open for writing: written through, at
    // its position, so that runs one after another into a file their shell
    // opened once follow each other there. In a regular file where the write
    // begins at the file's end (or the file is open for appending), a failed
    // write cuts the file back to its size before the write, and the position
    // back to where it began (an append-only file cannot be cut: the failure
    // says so); elsewhere (a pipe, a socket, a write that began inside the
    // file) what was written stays.
    OwnDescriptor,
    // Any other open file: one without a name (a pipe, a socket, a deleted
    // file), or one that a link of the process file system other than a
    // descriptor stands for (/proc/self/exe): opened again for writing, as a
    // shell's `>` opens it, and written straight.
    OtherOpenFile,
    // A device or a named pipe: opened for writing and written straight.
    Device,
};

class ReplacingFile {
public:
    // Opens `path` for writing as its kind asks (on Windows every file is a
    // new or named one); throws std::runtime_error naming `path` and the
    // system's reason when it cannot.
    explicit ReplacingFile(std::string const& path);
    // Without a commit, removes the temporary file, or cuts a file written
    // through its descriptor back as its kind says.
    ~ReplacingFile();
    ReplacingFile(ReplacingFile const&) = delete;
    ReplacingFile& operator=(ReplacingFile const&) = delete;

    OutputKind kind() const { return kind_; }

    // Throws std::runtime_error with the system's reason.
    void write(const void* bytes, std::size_t size);
    // Closes the file and, for a new or named file, puts it in place of
    // `path`; when `path` is a link, or a chain of links, in place of the
    // file the last one names, which need not exist before.
    void commit();

private:
    [[noreturn]] void fail(std::string const& reason);
    void openStraight(int flags);
    void openThrough(int own);
    void createTemporary();
    void close();
    int cutBack();
    void undo();

    std::string path_;       // as the caller named it
    std::string target_;     // the file written: `path_` with its links followed
    std::string temporary_;  // empty unless a new or named file is being written
    OutputKind kind_ = OutputKind::NewFile;
    int descriptor_ = -1;
    CutBack cutBack_{};      // what a failed write through a descriptor undoes
    bool cutsBack_ = false;
    bool wroteAny_ = false;
};

}  // namespace testhost

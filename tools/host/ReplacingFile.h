// A file written under a temporary name in the folder of the file it is to
// become, and renamed into place only after every byte is written and the
// file is closed: a write that fails part-way (disk full, file-size limit)
// leaves the old file, which may be the program's own input, as it was.
// While the temporary file exists its name is published for the program's
// signal handlers (EndingSignals.h), which remove it on the way out.
#pragma once

#include <cstddef>
#include <string>

namespace testhost {

class ReplacingFile {
public:
    // Creates the temporary file; throws std::runtime_error naming `path`
    // and the system's reason when it cannot. A path that names a device
    // or a pipe is written straight: there is no file to keep. So is a
    // link to a file already open (/dev/stdout, /dev/fd/N, a shell's
    // >(...)): it is written through that open file, and when the file is
    // open in this program, at its current position.
    explicit ReplacingFile(std::string const& path);
    // Without a commit, removes the temporary file.
    ~ReplacingFile();
    ReplacingFile(ReplacingFile const&) = delete;
    ReplacingFile& operator=(ReplacingFile const&) = delete;

    // Throws std::runtime_error with the system's reason.
    void write(const void* bytes, std::size_t size);
    // Closes the file and puts it in place of `path`; when `path` is a link,
    // or a chain of links, in place of the file the last one names, which
    // need not exist before.
    void commit();

private:
    [[noreturn]] void fail(std::string const& reason);
    void close();

    std::string path_;       // as the caller named it
    std::string target_;     // the file replaced: `path_` with its links followed
    std::string temporary_;  // empty when writing straight to `target_`
    int descriptor_ = -1;
};

}  // namespace testhost

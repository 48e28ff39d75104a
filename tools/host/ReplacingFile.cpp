#include "ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <climits>
#endif

#include "EndingSignals.h"

namespace testhost {

namespace {

#if defined(_WIN32)
constexpr int kCreateFlags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY;
constexpr int kCreateMode = _S_IREAD | _S_IWRITE;
constexpr const char* kSeparators = "/\\";
int OpenFile(std::string const& path, int flags, int mode) { return _open(path.c_str(), flags, mode); }
long WriteSome(int fd, const void* bytes, std::size_t size) {
    const unsigned int chunk = size < (1u << 30) ? static_cast<unsigned int>(size) : 1u << 30;
    return _write(fd, bytes, chunk);
}
int CloseFile(int fd) { return _close(fd); }
int RemoveFile(std::string const& path) { return _unlink(path.c_str()); }
int MayWrite(std::string const& path) { return _access(path.c_str(), 2); }
#else
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
constexpr int kCreateMode = 0666;  // less the user's umask, as any new file
constexpr const char* kSeparators = "/";
int OpenFile(std::string const& path, int flags, int mode) { return open(path.c_str(), flags, mode); }
long WriteSome(int fd, const void* bytes, std::size_t size) {
    const std::size_t chunk = size < (std::size_t(1) << 30) ? size : std::size_t(1) << 30;
    return static_cast<long>(::write(fd, bytes, chunk));
}
int CloseFile(int fd) { return ::close(fd); }
int RemoveFile(std::string const& path) { return unlink(path.c_str()); }
int MayWrite(std::string const& path) { return access(path.c_str(), W_OK); }
#endif

std::string Folder(std::string const& path) {
    const std::size_t slash = path.find_last_of(kSeparators);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// An existing file is replaced only when its user may write it in place:
// the rename needs no more than the folder's permission, and would take a
// read-only file, or another owner's, from them. Returns 0 or the system's
// reason; the superuser may write any file.
int WriteRefused(std::string const& path) {
    return MayWrite(path) == 0 || errno == ENOENT ? 0 : errno;
}

std::string RandomName() {
    std::random_device source;
    const unsigned long long bits = (static_cast<unsigned long long>(source()) << 32) ^ source();
    char name[40];
    std::snprintf(name, sizeof name, ".dravolimex-%016llx.tmp", bits);
    return name;
}

#if defined(_WIN32)
// Windows renames onto an existing file only when asked to.
bool Rename(std::string const& from, std::string const& to, std::string& reason) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    reason = "system error " + std::to_string(GetLastError());
    return false;
}
#else
bool Rename(std::string const& from, std::string const& to, std::string& reason) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    reason = std::strerror(errno);
    return false;
}

// Whether `folder` belongs to the kernel's process file system, whose links
// (/proc/self/fd/N, and /dev/stdout or /dev/fd/N through them; also
// /proc/self/exe) stand for files a process holds open: what they hold is
// not always a path ("pipe:[N]", or a name with " (deleted)" after it), and
// opening one opens that file.
bool InProcessFiles(std::string const& folder) {
#if defined(__linux__)
    struct statfs system{};
    return statfs(folder.empty() ? "." : folder.c_str(), &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
#else
    (void)folder;
    return false;
#endif
}

// The file `path` names once every link is followed, whether that file
// exists yet or not, so that it is the one written and every link stays:
// as the system does, a relative target is taken from its link's folder,
// and a chain longer than its own limit is a loop. A link of the process
// file system is where the following stops: `openFile` tells. Returns 0 or
// the system's error.
constexpr int kMostLinks = 40;

int FollowLinks(std::string const& path, std::string& target, bool& openFile) {
    target = path;
    openFile = false;
    for (int links = 0;; ++links) {
        struct stat status{};
        if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return 0;
        if (InProcessFiles(Folder(target))) {
            openFile = true;
            return 0;
        }
        if (links == kMostLinks) return ELOOP;
        std::string text(PATH_MAX, '\0');
        const ssize_t length = readlink(target.c_str(), &text[0], text.size());
        if (length < 0) return errno;
        if (static_cast<std::size_t>(length) == text.size()) return ENAMETOOLONG;
        text.resize(static_cast<std::size_t>(length));
        target = text[0] == '/' ? text : Folder(target) + text;
    }
}

std::string Resolved(std::string const& path) {
    char resolved[PATH_MAX];
    return realpath(path.empty() ? "." : path.c_str(), resolved) != nullptr ? resolved : std::string();
}

std::string Parent(std::string const& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// What a link of the process file system stands for: a descriptor when it
// is in a folder of descriptors (/proc/PID/fd/N, /proc/PID/task/TID/fd/N,
// whatever the spelling), with this program's own number N for it when the
// folder is its own. The folder is its own when the same mount's `self` (or
// `thread-self`) names it: inside a PID namespace the mount may count
// processes as another namespace does, and getpid() then names another one.
// Other links there (/proc/self/exe, /proc/self/cwd) stand for no descriptor.
struct ProcessLink {
    bool descriptor = false;
    int own = -1;
};

ProcessLink WhatLinkIs(std::string const& link) {
    const std::string folder = Folder(link);
    const std::string name = link.substr(folder.size());
    if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos) return {};
    const std::string descriptors = Resolved(folder);
    if (descriptors.size() < 3 || descriptors.compare(descriptors.size() - 3, 3, "/fd") != 0) return {};
    const std::string owner = Parent(descriptors);
    const bool own = Resolved(Parent(owner) + "/self") == owner ||
                     Resolved(Parent(Parent(Parent(owner))) + "/thread-self") == owner;
    return {true, own ? std::stoi(name) : -1};
}

bool OpenForWriting(int descriptor) {
    const int flags = descriptor >= 0 ? fcntl(descriptor, F_GETFL) : -1;
    return flags != -1 && ((flags & O_ACCMODE) == O_WRONLY || (flags & O_ACCMODE) == O_RDWR);
}

// The name of the regular file open behind a link to an open file, when it
// has one: what the link holds is that file's path only if the path names
// the same file still (a deleted file's ends in " (deleted)", and the name
// may have been taken by another file since).
bool NameOfOpenFile(std::string const& link, std::string& name) {
    struct stat opened{}, named{};
    if (stat(link.c_str(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_nlink == 0) return false;
    std::string text(PATH_MAX, '\0');
    const ssize_t length = readlink(link.c_str(), &text[0], text.size());
    if (length <= 0 || static_cast<std::size_t>(length) == text.size() || text[0] != '/') return false;
    text.resize(static_cast<std::size_t>(length));
    if (stat(text.c_str(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) return false;
    name = text;
    return true;
}

// What `path` is, and so how it is written (OutputKind); `target` becomes
// the file written, and `own` this program's descriptor for it, if any.
// Returns 0 or the system's error.
int WhatOutputIs(std::string const& path, std::string& target, int& own, OutputKind& kind) {
    bool openFile = false;
    if (const int error = FollowLinks(path, target, openFile)) return error;
    if (openFile) {
        const ProcessLink link = WhatLinkIs(target);
        std::string name;
        if (OpenForWriting(link.own)) own = link.own, kind = OutputKind::OwnDescriptor;
        else if (link.descriptor && NameOfOpenFile(target, name)) target = name, kind = OutputKind::NamedFile;
        else kind = OutputKind::OtherOpenFile;
        return 0;
    }
    struct stat existing{};
    if (stat(target.c_str(), &existing) != 0) kind = OutputKind::NewFile;
    else kind = S_ISREG(existing.st_mode) ? OutputKind::NamedFile : OutputKind::Device;
    return 0;
}
#endif

}  // namespace

ReplacingFile::ReplacingFile(std::string const& path) : path_(path), target_(path) {
#if defined(_WIN32)
    kind_ = _access(target_.c_str(), 0) == 0 ? OutputKind::NamedFile : OutputKind::NewFile;
#else
    int own = -1;
    if (const int error = WhatOutputIs(path, target_, own, kind_)) {
        target_ = path;
        fail(std::strerror(error));
    }
    switch (kind_) {
        case OutputKind::OwnDescriptor: openThrough(own); return;
        // Truncated as a shell's `>` truncates: the open file is what OUTPUT names.
        case OutputKind::OtherOpenFile: openStraight(O_TRUNC); return;
        case OutputKind::Device: openStraight(0); return;
        case OutputKind::NewFile:
        case OutputKind::NamedFile: break;
    }
#endif
    createTemporary();
}

#if !defined(_WIN32)
void ReplacingFile::openStraight(int flags) {
    descriptor_ = OpenFile(target_, O_WRONLY | O_CLOEXEC | flags, 0);
    if (descriptor_ < 0) fail(std::strerror(errno));
}

void ReplacingFile::openThrough(int own) {
    descriptor_ = fcntl(own, F_DUPFD_CLOEXEC, 0);
    if (descriptor_ < 0) fail(std::strerror(errno));
    struct stat file{};
    if (fstat(descriptor_, &file) != 0 || !S_ISREG(file.st_mode)) return;
    const off_t position = lseek(descriptor_, 0, SEEK_CUR);
    const bool appends = (fcntl(descriptor_, F_GETFL) & O_APPEND) != 0;
    if (position < 0 || (!appends && position < file.st_size)) return;  // what it overwrites cannot be had back
    cutBack_ = CutBack{descriptor_, static_cast<long long>(file.st_size), static_cast<long long>(position)};
    const EndingSignalsHeld held;
    PublishCutBack(&cutBack_);
    cutsBack_ = true;
}
#endif

void ReplacingFile::createTemporary() {
#if !defined(_WIN32)
    struct stat existing{};
    const bool exists = kind_ == OutputKind::NamedFile && stat(target_.c_str(), &existing) == 0;
#endif
    if (const int error = WriteRefused(target_)) fail(std::strerror(error));
    // Created exclusively: an existing file, or a link planted under the
    // same name, is never opened.
    int error = 0;
    for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
        temporary_ = Folder(target_) + RandomName();
        const EndingSignalsHeld held;
        descriptor_ = OpenFile(temporary_, kCreateFlags, kCreateMode);
        error = errno;
        if (descriptor_ >= 0) PublishTemporaryFile(temporary_.c_str());
        else if (error != EEXIST) break;
    }
    if (descriptor_ < 0) {
        const std::string reason = std::strerror(error);
        temporary_.clear();
        fail(reason);
    }
#if !defined(_WIN32)
    // The replacement keeps the permissions of the file it replaces.
    if (exists) fchmod(descriptor_, existing.st_mode & 07777);
#endif
}

ReplacingFile::~ReplacingFile() { undo(); }

// What an unfinished write leaves: nothing of a temporary file, and a file
// written through its descriptor as it was before, where that can be had.
void ReplacingFile::undo() {
    cutBack();
    const EndingSignalsHeld held;
    if (descriptor_ >= 0) CloseFile(descriptor_);
    descriptor_ = -1;
    if (temporary_.empty()) return;
    RemoveFile(temporary_);
    ClearTemporaryFile(temporary_.c_str());
    temporary_.clear();
}

// A file written through its descriptor from its end, back to its size and
// position before the write, once, when anything was written. Returns 0 or
// the system's reason it could not be cut (an append-only file).
int ReplacingFile::cutBack() {
    if (!cutsBack_) return 0;
    int error = 0;
    const EndingSignalsHeld held;
#if !defined(_WIN32)
    if (wroteAny_) {
        if (ftruncate(cutBack_.descriptor, static_cast<off_t>(cutBack_.size)) != 0) error = errno;
        lseek(cutBack_.descriptor, static_cast<off_t>(cutBack_.position), SEEK_SET);
    }
#endif
    ClearCutBack(&cutBack_);
    cutsBack_ = false;
    return error;
}

void ReplacingFile::close() {
    if (descriptor_ < 0) return;
    const int fd = descriptor_;
    descriptor_ = -1;
    if (CloseFile(fd) != 0) fail(std::strerror(errno));
}

void ReplacingFile::fail(std::string const& reason) {
    const std::string link = target_ != path_ ? " (a link to " + target_ + ")" : std::string();
    std::string message = path_ + link + ": cannot write the file: " + reason;
    if (const int error = cutBack()) message += "; what was written stays: " + std::string(std::strerror(error));
    throw std::runtime_error(message);
}

void ReplacingFile::write(const void* bytes, std::size_t size) {
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const long written = WriteSome(descriptor_, next, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) fail(std::strerror(written < 0 ? errno : ENOSPC));
        wroteAny_ = true;
        next += written;
        size -= static_cast<std::size_t>(written);
    }
}

void ReplacingFile::commit() {
    if (cutsBack_) {
        const EndingSignalsHeld held;
        ClearCutBack(&cutBack_);
        cutsBack_ = false;
    }
    // What the system still holds back may fail to reach the disk here.
    close();
    if (temporary_.empty()) return;
    std::string reason;
    bool renamed = false;
    {
        const EndingSignalsHeld held;
        renamed = Rename(temporary_, target_, reason);
        if (renamed) ClearTemporaryFile(temporary_.c_str());
    }
    if (!renamed) fail(reason);
    temporary_.clear();
}

}  // namespace testhost

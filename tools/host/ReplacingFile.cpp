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
#include <climits>
#include <csignal>
#include <unistd.h>

#include <atomic>
#include <iterator>
#endif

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

// The file `path` names once every link is followed, whether that file
// exists yet or not, so that it is the one written and every link stays:
// as the system does, a relative target is taken from its link's folder,
// and a chain longer than its own limit is a loop. Returns 0 or the
// system's error.
constexpr int kMostLinks = 40;

int FollowLinks(std::string const& path, std::string& target) {
    target = path;
    for (int links = 0;; ++links) {
        struct stat status{};
        if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return 0;
        if (links == kMostLinks) return ELOOP;
        std::string text(PATH_MAX, '\0');
        const ssize_t length = readlink(target.c_str(), &text[0], text.size());
        if (length < 0) return errno;
        if (static_cast<std::size_t>(length) == text.size()) return ENAMETOOLONG;
        text.resize(static_cast<std::size_t>(length));
        target = text[0] == '/' ? text : Folder(target) + text;
    }
}
#endif

#if defined(_WIN32)
// Ctrl-C and the like arrive on a thread of their own on Windows, and a
// terminated process runs nothing: the temporary file is not looked after.
struct EndingSignalsHeld {
    EndingSignalsHeld() {}
};
#else
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGTERM};

sigset_t EndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kEndingSignals) sigaddset(&set, s);
    return set;
}

// The temporary file of the write in progress: its name is complete before
// the handler can see it, and the handler only removes it.
std::atomic<const char*> gRemovedOnSignal{nullptr};
bool gRemovalTaken = false;
struct sigaction gPreviousActions[std::size(kEndingSignals)];

void RemoveAndEnd(int signal) {
    if (const char* name = gRemovedOnSignal.load()) unlink(name);
    // Ended by the signal itself, so that the caller sees what it sent
    // (a shell shows 128 + n), not an exit code of ours.
    struct sigaction byDefault{};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    raise(signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

// Held back for the system call that creates, renames or removes the
// temporary file, so that a handler finds the file named if and only if it
// exists under that name.
class EndingSignalsHeld {
public:
    EndingSignalsHeld() {
        const sigset_t ending = EndingSignals();
        sigprocmask(SIG_BLOCK, &ending, &previous_);
    }
    ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    EndingSignalsHeld(EndingSignalsHeld const&) = delete;
    EndingSignalsHeld& operator=(EndingSignalsHeld const&) = delete;

private:
    sigset_t previous_;
};
#endif

}  // namespace

#if defined(_WIN32)
ReplacingFile::RemovalOnSignal::RemovalOnSignal() = default;
ReplacingFile::RemovalOnSignal::~RemovalOnSignal() = default;
void ReplacingFile::RemovalOnSignal::watch(const char*) {}
void ReplacingFile::RemovalOnSignal::forget() {}
#else
ReplacingFile::RemovalOnSignal::RemovalOnSignal() {
    if (gRemovalTaken) return;
    gRemovalTaken = owner_ = true;
    struct sigaction removal{};
    removal.sa_handler = RemoveAndEnd;
    removal.sa_mask = EndingSignals();
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        // A signal the caller ignores (nohup, a background job) stays
        // ignored, and one it handles stays its own.
        struct sigaction& previous = gPreviousActions[i];
        if (sigaction(kEndingSignals[i], nullptr, &previous) != 0 || (previous.sa_flags & SA_SIGINFO) != 0 ||
            previous.sa_handler != SIG_DFL)
            continue;
        if (sigaction(kEndingSignals[i], &removal, nullptr) == 0) taken_ |= 1u << i;
    }
}

ReplacingFile::RemovalOnSignal::~RemovalOnSignal() {
    if (!owner_) return;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
        if ((taken_ & (1u << i)) != 0) sigaction(kEndingSignals[i], &gPreviousActions[i], nullptr);
    gRemovalTaken = false;
}

void ReplacingFile::RemovalOnSignal::watch(const char* name) {
    if (owner_) gRemovedOnSignal.store(name);
}

void ReplacingFile::RemovalOnSignal::forget() {
    if (owner_) gRemovedOnSignal.store(nullptr);
}
#endif

ReplacingFile::ReplacingFile(std::string const& path) : path_(path), target_(path) {
#if !defined(_WIN32)
    if (const int error = FollowLinks(path, target_)) {
        target_ = path;
        fail(std::strerror(error));
    }
    struct stat existing{};
    const bool exists = stat(target_.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        descriptor_ = OpenFile(target_, O_WRONLY | O_CLOEXEC, 0);
        if (descriptor_ < 0) fail(std::strerror(errno));
        return;
    }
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
        if (descriptor_ >= 0) removal_.watch(temporary_.c_str());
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

ReplacingFile::~ReplacingFile() {
    if (descriptor_ >= 0) CloseFile(descriptor_);
    if (temporary_.empty()) return;
    const EndingSignalsHeld held;
    RemoveFile(temporary_);
    removal_.forget();
}

void ReplacingFile::close() {
    if (descriptor_ < 0) return;
    const int fd = descriptor_;
    descriptor_ = -1;
    if (CloseFile(fd) != 0) fail(std::strerror(errno));
}

void ReplacingFile::fail(std::string const& reason) {
    const std::string link = target_ != path_ ? " (a link to " + target_ + ")" : std::string();
    throw std::runtime_error(path_ + link + ": cannot write the file: " + reason);
}

void ReplacingFile::write(const void* bytes, std::size_t size) {
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const long written = WriteSome(descriptor_, next, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) fail(std::strerror(written < 0 ? errno : ENOSPC));
        next += written;
        size -= static_cast<std::size_t>(written);
    }
}

void ReplacingFile::commit() {
    // What the system still holds back may fail to reach the disk here.
    close();
    if (temporary_.empty()) return;
    std::string reason;
    bool renamed = false;
    {
        const EndingSignalsHeld held;
        renamed = Rename(temporary_, target_, reason);
        if (renamed) removal_.forget();
    }
    if (!renamed) fail(reason);
    temporary_.clear();
}

}  // namespace testhost

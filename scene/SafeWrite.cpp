#include "scene/SafeWrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return path.substr(0, slash == 0 ? 1 : slash);
}

std::string Reason(const char* what, int err) { return std::string(what) + ": " + std::strerror(err); }

thread_local WriteWatch* tWriteWatch = nullptr;

bool WriteCancelled() { return tWriteWatch && tWriteWatch->cancel.load(std::memory_order_relaxed); }

// Under a file-size limit (RLIMIT_FSIZE) the kernel stops a process that writes past it with
// SIGXFSZ, which ends the program without a word and leaves the temporary behind. Ignored, the
// write fails with EFBIG instead and is reported and cleaned up as a full disk is. A handler
// the program installed itself is left alone.
void StopFileSizeSignal() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current;
        if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
            !(current.sa_flags & SA_SIGINFO))
            ::signal(SIGXFSZ, SIG_IGN);
    });
}

// Eight hex digits naming this machine, so that a sweep never takes a temporary that a process
// of the same number on another machine (a shared network folder) is writing.
const std::string& HostTag() {
    static const std::string tag = [] {
        char name[256] = {};
        if (::gethostname(name, sizeof name - 1) != 0) name[0] = '\0';
        uint32_t h = 2166136261u;
        for (const char* p = name; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", h);
        return std::string(hex);
    }();
    return tag;
}

// The process number in a temporary's name of this machine; -1 for any other name.
long OwnerProcess(const std::string& name) {
    const std::string prefix = std::string(kTempPrefix) + HostTag() + "-";
    if (name.compare(0, prefix.size(), prefix) != 0) return -1;
    const char* digits = name.c_str() + prefix.size();
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(digits, &end, 10);
    if (errno != 0 || end == digits || *end != '-' || pid <= 0) return -1;
    // Six random characters follow, as mkstemp makes them.
    if (std::strlen(end + 1) != 6) return -1;
    return pid;
}

bool ProcessIsGone(long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

}  // namespace

std::string ResolveWriteTarget(const std::string& path) {
    std::string at = path;
    // Bounded as the kernel bounds a chain of links; a loop leaves the path as it is, and the
    // write then fails on it with the kernel's own reason.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size()) return at;
        link.resize(static_cast<size_t>(n));
        if (link[0] == '/') {
            at = link;
        } else {
            const size_t slash = at.rfind('/');
            at = slash == std::string::npos ? link : at.substr(0, slash + 1) + link;
        }
    }
    return path;
}

int SweepStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    const uid_t me = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const long pid = OwnerProcess(name);
        if (pid < 0 || !ProcessIsGone(pid)) continue;
        const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + name;
        struct stat st;
        // Only our own regular files: never another user's, never a link or a folder.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != me) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

PendingFile::~PendingFile() { Discard(); }

PendingFile::PendingFile(PendingFile&& other) noexcept { *this = std::move(other); }

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
    if (this != &other) {
        Discard();
        requested_ = std::move(other.requested_);
        target_ = std::move(other.target_);
        temp_ = std::move(other.temp_);
        fd_ = std::exchange(other.fd_, -1);
        finished_ = std::exchange(other.finished_, false);
        failure_ = std::move(other.failure_);
        other.temp_.clear();
    }
    return *this;
}

bool PendingFile::Create(const std::string& path, std::string* error) {
    Discard();
    StopFileSizeSignal();
    requested_ = path;
    target_ = ResolveWriteTarget(path);
    failure_.clear();
    finished_ = false;
    // Beside the target, so that the final rename stays within one file system and is atomic.
    const std::string folder = FolderOf(target_);
    SweepStaleTemporaries(folder);
    std::string pattern = folder + "/" + kTempPrefix + HostTag() + "-" + std::to_string(::getpid()) + "-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = Reason("cannot create a file in the folder", errno);
        return false;
    }
    // Keep the permissions of a file being replaced; a new file gets the usual ones rather than
    // the owner-only ones of mkstemp.
    struct stat st;
    if (::stat(target_.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    fd_ = fd;
    temp_ = pattern;
    return true;
}

void SetWriteWatch(WriteWatch* watch) { tWriteWatch = watch; }
WriteWatch* CurrentWriteWatch() { return tWriteWatch; }

bool PendingFile::Write(const char* data, size_t size, std::string* error) {
    if (failure_.empty() && fd_ >= 0 && WriteCancelled()) failure_ = kTextWriteCancelled;
    if (!failure_.empty() || fd_ < 0) {
        if (error) *error = failure_.empty() ? std::string("no file is open") : failure_;
        return false;
    }
    if (tWriteWatch) tWriteWatch->written.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed);
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure_ = Reason("cannot write the file", n < 0 ? errno : EIO);
            if (error) *error = failure_;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool PendingFile::Finish(std::string* error) {
    if (finished_) return true;
    const auto fail = [&](const std::string& why) {
        if (error) *error = why;
        Discard();
        return false;
    };
    if (fd_ < 0) return fail("no file is open");
    if (!failure_.empty()) return fail(failure_);
    if (WriteCancelled()) return fail(kTextWriteCancelled);
    // On disk before it replaces the old file, so a crash never leaves an empty file in its place.
    if (::fsync(fd_) != 0) return fail(Reason("cannot write the file", errno));
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return fail(Reason("cannot write the file", errno));
    finished_ = true;
    return true;
}

bool PendingFile::Commit(std::string* error) {
    if (!Finish(error)) return false;
    if (WriteCancelled()) {
        if (error) *error = kTextWriteCancelled;
        Discard();
        return false;
    }
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        if (error) *error = Reason("cannot replace the file", errno);
        Discard();
        return false;
    }
    temp_.clear();
    finished_ = false;
    return true;
}

void PendingFile::Discard() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    finished_ = false;
}

bool CommitFiles(std::vector<PendingFile>& files, std::string* error, std::string* failedPath) {
    const auto fail = [&](size_t at, const std::string& why) {
        if (error) *error = why;
        if (failedPath) *failedPath = files[at].requested_;
        for (PendingFile& f : files) f.Discard();
        return false;
    };
    for (size_t i = 0; i < files.size(); ++i) {
        std::string why;
        if (!files[i].Finish(&why)) return fail(i, why);
    }
    if (WriteCancelled()) return fail(0, kTextWriteCancelled);
    // Each target that exists keeps a second name until all are in place, so that a failed
    // rename half way can put the earlier ones back.
    std::vector<std::string> backups(files.size());
    std::vector<char> existed(files.size(), 0);
    for (size_t i = 0; i < files.size(); ++i) {
        struct stat st;
        if (::lstat(files[i].target_.c_str(), &st) != 0) continue;
        existed[i] = 1;
        // The old file is linked, not moved: until the new one replaces it, it stays where it
        // was for any reader. The name is reserved by mkstemp and then taken by the link.
        std::string name = FolderOf(files[i].target_) + "/" + kTempPrefix + HostTag() + "-" +
                           std::to_string(::getpid()) + "-XXXXXX";
        const int fd = ::mkstemp(name.data());
        if (fd < 0) continue;
        ::close(fd);
        ::unlink(name.c_str());
        if (::link(files[i].target_.c_str(), name.c_str()) == 0) backups[i] = name;
    }
    const auto dropBackups = [&] {
        for (const std::string& b : backups)
            if (!b.empty()) ::unlink(b.c_str());
    };
    for (size_t i = 0; i < files.size(); ++i) {
        if (std::rename(files[i].temp_.c_str(), files[i].target_.c_str()) == 0) {
            files[i].temp_.clear();
            files[i].finished_ = false;
            continue;
        }
        const std::string why = Reason("cannot replace the file", errno);
        for (size_t k = 0; k < i; ++k) {
            if (!backups[k].empty()) {
                if (std::rename(backups[k].c_str(), files[k].target_.c_str()) == 0) backups[k].clear();
            } else if (!existed[k]) {
                ::unlink(files[k].target_.c_str());
            }
        }
        dropBackups();
        return fail(i, why);
    }
    dropBackups();
    return true;
}

/*
 * Keeps one pair of files for each process in the recovery folder: a project image named after the
 * pid and a companion ".path" file holding the document's path. Autosave writes the pair while the
 * document is modified and removes it otherwise, and Discard removes it at a clean exit. Orphans
 * scans the folder for images whose pid is neither this process nor a running one and reads each
 * companion for the original path.
 */
#include "document/Recovery.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "document/Document.h"
#include "scene/ProjectFile.h"

namespace {

constexpr const char* kPrefix = "recovery-";

// Creates each prefix that ends before a '/' and then the whole path, so "/a/b" makes "/a" and
// then "/a/b"; a folder that already exists counts as made.
bool MakeFolders(const std::string& folder) {
    for (size_t i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && folder[i] != '/') continue;
        const std::string part = folder.substr(0, i);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Signal 0 only checks the process: EPERM means it exists under another user, so it still counts
// as running.
bool ProcessRuns(long pid) { return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

// The pid of a name "recovery-<digits>.trm", 0 for any other name.
long PidOfName(const std::string& name) {
    const size_t prefix = std::strlen(kPrefix);
    if (name.size() <= prefix + 4 || name.compare(0, prefix, kPrefix) != 0 ||
        name.compare(name.size() - 4, 4, ".trm") != 0)
        return 0;
    long pid = 0;
    for (size_t i = prefix; i < name.size() - 4; ++i) {
        // A digit run that would pass about 10^9 gives 0 and is ignored, so the pid stays within a
        // long.
        if (name[i] < '0' || name[i] > '9' || pid > 100000000) return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

// Swaps the ending ".trm" for ".path", so "recovery-42.trm" becomes "recovery-42.path".
std::string InfoPathOf(const std::string& project) { return project.substr(0, project.size() - 4) + ".path"; }

}  // namespace

std::string RecoveryFolder() {
    std::string base;
    // XDG_STATE_HOME counts only when it is absolute, and HOME only when it is not empty.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') base = state;
    else if (const char* home = std::getenv("HOME"); home && home[0]) base = std::string(home) + "/.local/state";
    else base = "/tmp";
    if (base.back() != '/') base += '/';
    return base + "tarvio-darudu/";
}

CRecovery::CRecovery(std::string folder, long pid) : folder_(std::move(folder)), pid_(pid) {
    // An empty folder gets no slash, so the files are then named relative to the working
    // directory.
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
    project_ = folder_ + kPrefix + std::to_string(pid_) + ".trm";
    info_ = InfoPathOf(project_);
}

bool CRecovery::Autosave(CMotionDoc& doc, std::string* error) {
    if (!doc.IsModified()) {
        Discard();
        return true;
    }
    if (!MakeFolders(folder_)) {
        // errno is still the one left by the mkdir that failed.
        if (error) *error = folder_ + ": " + std::strerror(errno);
        return false;
    }
    // The path first: a project image without it would be offered back as untitled, one with a
    // stale path only names the file the user had open.
    return WriteFileAtomically(info_, doc.GetPathName(), error) &&
           WriteFileAtomically(project_, ProjectBytes(doc.Scene()), error);
}

void CRecovery::Discard() {
    // Files that were never written simply fail to unlink, which is ignored.
    unlink(project_.c_str());
    unlink(info_.c_str());
}

std::vector<RecoveryFile> CRecovery::Orphans() const {
    std::vector<std::pair<long long, RecoveryFile>> found;
    if (DIR* d = opendir(folder_.c_str())) {
        while (dirent* e = readdir(d)) {
            const long pid = PidOfName(e->d_name);
            if (pid == 0 || pid == pid_ || ProcessRuns(pid)) continue;
            RecoveryFile f;
            f.pid = pid;
            f.project = folder_ + e->d_name;
            struct stat st;
            // lstat skips symbolic links and folders with such a name; the time it gives orders
            // the result.
            if (lstat(f.project.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            std::string path;
            // Without a companion file, originalPath stays empty, as for an untitled document.
            if (ReadWholeFile(InfoPathOf(f.project), path, nullptr)) f.originalPath = path;
            found.emplace_back(static_cast<long long>(st.st_mtime), std::move(f));
        }
        closedir(d);
    }
    // Ascending modification time puts the oldest first; files with equal times come in no set
    // order.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<RecoveryFile> out;
    for (auto& [time, f] : found) out.push_back(std::move(f));
    return out;
}

void RemoveRecovery(const RecoveryFile& file) {
    unlink(file.project.c_str());
    unlink(InfoPathOf(file.project).c_str());
}

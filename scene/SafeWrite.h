// Replacing files so that a failed or interrupted write never damages what was there: each
// file is written to a temporary beside its target and renamed over it only when complete;
// files that belong together (a document and the buffer or images it names) are all written
// before any of them is moved into place.
//
// The temporaries are named ".darudu-tmp-<host>-<process>-XXXXXX". One left behind by a process
// that no longer runs (killed, or out of power) is removed at the next write into that folder.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where a write to `path` lands: a symbolic link (or a chain of them) is followed to the file
// it names, so that saving through a link updates the linked file and keeps the link.
std::string ResolveWriteTarget(const std::string& path);

// The temporary file prefix, for tests and sweeps.
inline constexpr const char* kTempPrefix = ".darudu-tmp-";

// How far the writes of this thread have got, and a way to stop them: set by whoever runs an
// export beside the program (a worker thread with a Cancel button). A cancelled watch makes
// every further write and every move into place fail, so the temporaries go and the files
// they were to replace stay as they were.
struct WriteWatch {
    std::atomic<int64_t> written{0};  // bytes written so far
    std::atomic<bool> cancel{false};
};
// The watch of writes on the calling thread (null: none).
void SetWriteWatch(WriteWatch* watch);
WriteWatch* CurrentWriteWatch();
// The reason a write stopped by its watch fails with.
inline constexpr const char* kTextWriteCancelled = "the write was cancelled";

// One file being written.
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile();  // removes the temporary unless Commit moved it into place
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Creates the temporary beside the file `path` names (after following links) and sweeps
    // stale temporaries of ours from that folder. False, with a reason, when it cannot.
    bool Create(const std::string& path, std::string* error);
    // Writes all of the bytes; false, with a reason, on any failure (a full disk, a file-size
    // limit). A failure sticks: Finish reports it again.
    bool Write(const char* data, size_t size, std::string* error);
    // Puts the written bytes on disk and closes the temporary; the file is still pending.
    bool Finish(std::string* error);
    // Finish (when not yet done), then renames the temporary over the target.
    bool Commit(std::string* error);
    // Removes the temporary.
    void Discard();

    bool IsOpen() const { return fd_ >= 0; }
    // The path as asked for, and the file that will be replaced.
    const std::string& Requested() const { return requested_; }
    const std::string& Target() const { return target_; }
    const std::string& Temporary() const { return temp_; }

private:
    friend bool CommitFiles(std::vector<PendingFile>& files, std::string* error, std::string* failedPath);
    std::string requested_;
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool finished_ = false;
    std::string failure_;  // the first write failure
};

// Moves every pending file into place, in order, after all were finished. When one cannot be
// moved, those already moved are put back as they were (a target that did not exist is
// removed again) and the rest are discarded. `failedPath` gets the requested path of the file
// that failed.
bool CommitFiles(std::vector<PendingFile>& files, std::string* error, std::string* failedPath = nullptr);

// Removes the temporaries of ours in `folder` whose process is gone. Returns how many.
int SweepStaleTemporaries(const std::string& folder);

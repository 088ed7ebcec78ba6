// Never losing work: while the document is modified, its state is written now and then to a
// recovery file of this process in the user's state folder, never to the user's own file. A
// clean exit removes it; a start after a crash or a kill finds the files whose process is gone
// and offers them back.
#pragma once

#include <string>
#include <vector>

class CMotionDoc;

// $XDG_STATE_HOME/tarvio-darudu/, else $HOME/.local/state/tarvio-darudu/ (ending in '/').
std::string RecoveryFolder();

// A recovery file left by a process that is gone: the project image and the document's path at
// the time (empty for an untitled document).
struct RecoveryFile {
    std::string project;
    std::string originalPath;
    long pid = 0;
};

class CRecovery {
public:
    // The files of process `pid` in `folder`.
    CRecovery(std::string folder, long pid);

    // Writes the document's state when it is modified (the folder made if need be, the file
    // replaced atomically); removes this process's files when it is not, since nothing is left
    // to lose. False with the reason when writing failed.
    bool Autosave(CMotionDoc& doc, std::string* error);
    // This process's files removed: the clean exit.
    void Discard();
    // The recovery files of processes that no longer run, oldest first.
    std::vector<RecoveryFile> Orphans() const;

    const std::string& ProjectPath() const { return project_; }

private:
    std::string folder_;
    long pid_;
    std::string project_;
    std::string info_;
};

// Removes a recovery file and its companion.
void RemoveRecovery(const RecoveryFile& file);

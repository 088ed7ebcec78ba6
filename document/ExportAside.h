// Writing an export beside the running program. The writer works on a copy of the document's
// scene taken when the export starts, so edits made while it writes cannot tear what it
// writes; a cancelled export removes its temporaries and leaves the files it was to replace as
// they were.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "export/Common.h"
#include "export/Dispatch.h"
#include "scene/Host.h"
#include "scene/SafeWrite.h"

class CQuorvane;

class CExportAside {
public:
    // On the document's thread: the scene as it is now, written as type `typeIndex` to `path`
    // with `options`.
    CExportAside(const CQuorvane& scene, int typeIndex, std::string path, const ExportOptions& options,
                 std::string programFolder);
    ~CExportAside();
    CExportAside(const CExportAside&) = delete;
    CExportAside& operator=(const CExportAside&) = delete;

    // Derives the frames and writes, on any thread.
    void Run();
    // Asks the writer to stop at its next write (any thread): its files are discarded. A
    // cancel that comes after the last file was moved into place changes nothing.
    void Cancel() { watch_.cancel = true; }
    bool CancelRequested() const { return watch_.cancel; }
    bool Finished() const { return finished_; }
    // Bytes written so far (any thread).
    int64_t BytesWritten() const { return watch_.written; }

    int TypeIndex() const { return typeIndex_; }
    const std::string& Path() const { return path_; }
    // After Run: how the write ended, and why it failed or what it warns of.
    ExportStatus Status() const { return status_; }
    // Whether the write stopped because it was cancelled (nothing was written).
    bool Cancelled() const { return finished_ && watch_.cancel && status_ != ExportStatus::kWritten; }
    const std::string& Error() const { return error_; }
    const std::string& Warning() const { return warning_; }
    const std::vector<std::pair<int, std::string>>& Messages() const { return host_.messages; }

private:
    struct KeepingHost : CHost {
        void ShowMessage(int id, const std::string& text) override { messages.emplace_back(id, text); }
        std::string ProgramFolder() override { return folder; }
        std::string folder;
        std::vector<std::pair<int, std::string>> messages;
    };

    friend class CMotionDoc;
    int typeIndex_;
    std::string path_;
    ExportOptions options_;
    KeepingHost host_;
    std::unique_ptr<CQuorvane> scene_;
    WriteWatch watch_;
    ExportStatus status_ = ExportStatus::kFailed;
    std::string error_, warning_;
    std::atomic<bool> finished_{false};
    // Held while the export exists; the document counts itself busy as long as it is.
    std::shared_ptr<void> busy_;
};

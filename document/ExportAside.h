// Writing an export beside the running program. The writer works on a copy of the document's
// scene, so edits made while it writes cannot tear what it writes; a cancelled export removes
// its temporaries and leaves the files it was to replace as they were.
//
// The copy itself is made on the worker too (see CWorkAside). Once Copied(), the document's
// thread gives the scene back (ReturnScene) and editing goes on while the copy is written.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "export/Common.h"
#include "document/WorkAside.h"
#include "export/Dispatch.h"
#include "scene/Host.h"
#include "scene/SafeWrite.h"

class CQuorvane;

class CExportAside : public CWorkAside {
public:
    // On the document's thread: `scene` written as type `typeIndex` to `path` with `options`,
    // as it is when Run has copied it. `scene` must stay unchanged and alive until then.
    CExportAside(const CQuorvane& scene, int typeIndex, std::string path, const ExportOptions& options,
                 std::string programFolder);
    ~CExportAside();

    // Copies the scene, then derives the frames and writes, on any thread. A cancel that comes
    // while the copy is made stops the export before it writes anything.
    void Run();
    // Asks the writer to stop at its next write (any thread): its files are discarded. A
    // cancel that comes after the last file was moved into place changes nothing.
    void Cancel() { watch_.cancel = true; }
    bool CancelRequested() const { return watch_.cancel; }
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

private:
    int typeIndex_;
    std::string path_;
    ExportOptions options_;
    WriteWatch watch_;
    ExportStatus status_ = ExportStatus::kFailed;
    std::string error_, warning_;
};

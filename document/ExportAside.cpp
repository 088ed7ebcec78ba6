#include "document/ExportAside.h"

#include <new>

#include "scene/Scene.h"

CExportAside::CExportAside(const CQuorvane& scene, int typeIndex, std::string path, const ExportOptions& options,
                           std::string programFolder)
    : CWorkAside(scene, std::move(programFolder)), typeIndex_(typeIndex), path_(std::move(path)), options_(options) {}

CExportAside::~CExportAside() = default;

void CExportAside::Run() {
    if (!CopyScene()) {
        error_ = path_ + ": not enough memory to write the file";
        finished_ = true;
        return;
    }
    // The copy never draws; the writers work out what the renderer would otherwise keep current.
    scene_->device = nullptr;
    // The history is no part of any export, and can be large.
    scene_->ClearHistory(false);
    if (watch_.cancel) {
        finished_ = true;
        return;
    }
    SetWriteWatch(&watch_);
    try {
        PrepareForExport(*scene_);
        status_ = CallExportWriter(*scene_, typeIndex_, path_, options_);
        error_ = LastExportError();
        warning_ = LastExportWarning();
    } catch (const std::bad_alloc&) {
        status_ = ExportStatus::kFailed;
        error_ = path_ + ": not enough memory to write the file";
    }
    SetWriteWatch(nullptr);
    finished_ = true;
}

#include "document/OpenAside.h"

COpenAside::COpenAside(const CQuorvane& scene, std::string path, std::string programFolder, ReadKind kind)
    : CWorkAside(scene, std::move(programFolder)), path_(std::move(path)), kind_(kind) {}

COpenAside::~COpenAside() = default;

void COpenAside::Run() {
    if (!CopyScene()) {
        result_ = OpenResult{};
        result_.error = "not enough memory to read the file";
        finished_ = true;
        return;
    }
    // No device: textures for the device are made when the document takes the scene over, on
    // the thread that owns the device. The models' geometry is plain data, made here once the
    // read is complete, so that the big part of that work stays off the device's thread too.
    geometry_ = scene_->device;
    scene_->device = nullptr;
    if (watch_.cancel) {
        finished_ = true;
        return;
    }
    SetReadWatch(&watch_);
    try {
        switch (kind_) {
            case ReadKind::kOpen:
            case ReadKind::kOpenCommand: result_ = ::OpenDocumentFile(*scene_, path_, foreign); break;
            case ReadKind::kDropModel: result_ = ImportDroppedModel(*scene_, path_); break;
            case ReadKind::kAddModel: result_ = ImportAddedModel(*scene_, path_, foreign); break;
        }
    } catch (const std::bad_alloc&) {
        result_ = OpenResult{};
        result_.error = "not enough memory to read the file";
    }
    SetReadWatch(nullptr);
    if (geometry_) {
        try {
            for (CModel& m : scene_->models) {
                if (watch_.cancel) break;
                if (!m.vertexBuffer) m.vertexBuffer = geometry_->BuildModelBufferAside(m, scene_->materials.size());
            }
        } catch (const std::bad_alloc&) {
            // The device makes what is missing itself when it draws.
        }
    }
    finished_ = true;
}

double COpenAside::Progress() const {
    const int64_t total = watch_.total, done = watch_.done;
    if (total <= 0) return 0.0;
    return done >= total ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
}

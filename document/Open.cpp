#include "document/Open.h"

#include <unistd.h>


#include "import/LoaderMQO.h"
#include "import/ReadWatch.h"
#include "import/Texture.h"
#include "scene/ProjectFile.h"
#include "scene/Scene.h"

void FinishOpen(CQuorvane& scene, bool keepHistory) {
    if (keepHistory) scene.currentFrame = 0;
    else scene.ClearHistory(true);
    // A project without animation names would leave every track without an animation to
    // belong to; it gets the name a new scene has.
    if (scene.animationNames.empty()) scene.animationNames.assign(1, "Animation_0");
    scene.lastFrame = scene.FrameCount(0, 0) - 1;
    scene.previousLastFrame = scene.lastFrame;
    scene.animationCount = static_cast<int>(scene.animationNames.size());
    scene.RefreshParentNames();
    scene.currentAnimation = 0;
    scene.selectedModel = kNoModel;
    for (CModel& m : scene.models) scene.ConformTracks(m, scene.previousLastFrame + 1);
    for (CMaterial& m : scene.materials) m.DeriveLighting();
    for (CModel& m : scene.models) m.ComputeBounds();
}

OpenResult OpenDocumentFile(CQuorvane& scene, const std::string& path, const ForeignImportSettings& foreign) {
    OpenResult res;
    const std::string ext = OpenExtension(path);
    if (ext == "trm") {
        // A project is gone through twice - read into memory, then taken apart - and a watch
        // of the read hears both as one way through twice the file's size; a cancel stops
        // either within a block.
        ReadWatch* watch = CurrentReadWatch();
        ReadProgress loading, parsing;
        if (watch) {
            loading = [watch](int64_t done, int64_t total) {
                watch->total.store(2 * total, std::memory_order_relaxed);
                watch->done.store(done, std::memory_order_relaxed);
                return !watch->cancel.load(std::memory_order_relaxed);
            };
            parsing = [watch](int64_t done, int64_t total) {
                watch->total.store(2 * total, std::memory_order_relaxed);
                watch->done.store(total + done, std::memory_order_relaxed);
                return !watch->cancel.load(std::memory_order_relaxed);
            };
        }
        std::string bytes;
        if (!ReadWholeFile(path, bytes, &res.error, loading)) return res;
        if (!ReadProjectBytes(scene, bytes, &res.error, parsing)) return res;
        if (watch) watch->done.store(watch->total.load(std::memory_order_relaxed), std::memory_order_relaxed);
        res.projectRead = true;
        scene.ReleaseRenderResources();
        // Relative texture names resolve beside the project.
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos) {
            const std::string dir = path.substr(0, slash == 0 ? 1 : slash);
            if (chdir(dir.c_str()) != 0) {
                // Textures named relative to the project may then not be found; that is reported
                // per texture, as for any missing image.
            }
        }
        scene.reportedMissingTextures.clear();
        ReloadAllTextures(scene);
        for (CModel& m : scene.models) {
            // A cancelled read is thrown away whole: what is left of it need not be made.
            if (watch && watch->cancel.load(std::memory_order_relaxed)) break;
            m.ComputeSmoothing();
        }
    } else if (ext == "mqo") {
        CQuorvane::EditStep step(scene, kStepImport);
        ImportMQO(scene, path, &res.importResult);
        res.modelImported = res.importResult != kMqoCannotOpen;
        if (res.importResult == kMqoCannotOpen) res.error = "the file cannot be opened";
        FinishOpen(scene, true);
        if (res.modelImported) step.Commit(true);
        res.ok = res.error.empty();
        return res;
    } else if (IsForeignModelExtension(ext)) {
        res.foreignModel = true;
        CQuorvane::EditStep step(scene, kStepImport);
        res.modelImported = ImportForeignModel(scene, path, foreign, &res.error);
        // A refused file leaves everything as it was: no step, the frame and selection kept.
        if (!res.modelImported) return res;
        FinishOpen(scene, true);
        step.Commit(true);
        res.ok = true;
        return res;
    } else {
        res.error = "not a project (.trm) or model (.mqo, " + ForeignModelPatterns() + ") file";
    }
    FinishOpen(scene);
    res.ok = res.error.empty();
    return res;
}

OpenResult ImportDroppedModel(CQuorvane& scene, const std::string& path) {
    OpenResult res;
    ImportMQO(scene, path, &res.importResult);
    res.modelImported = res.importResult != kMqoCannotOpen;
    res.ok = res.importResult == kMqoOk;
    return res;
}

OpenResult ImportAddedModel(CQuorvane& scene, const std::string& path, const ForeignImportSettings& foreign) {
    OpenResult res;
    CQuorvane::EditStep step(scene, kStepImport);
    if (IsForeignModelExtension(OpenExtension(path))) {
        res.foreignModel = true;
        // Nothing was taken: the scene, its history and the selection stay as they are.
        if (!ImportForeignModel(scene, path, foreign, &res.error)) return res;
    } else {
        ImportMQO(scene, path, &res.importResult);
    }
    res.modelImported = true;
    step.Commit(true);
    scene.RefreshParentNames();
    scene.selectedModel = kNoModel;
    res.ok = res.importResult == kMqoOk;
    return res;
}

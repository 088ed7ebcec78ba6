// The document's scene lent to a worker until the worker has made its own copy of it. A big
// model's faces take seconds to copy, so the copy is made beside the window; meanwhile the
// document refuses every change and the window writes nothing into the scene
// (CMotionDoc::SceneLent). Reads and exports lend the scene alike.
#pragma once

#include <atomic>
#include <memory>

class CQuorvane;

class CSceneLoan {
public:
    // On the document's thread: `scene` must stay unchanged and alive until Copied().
    explicit CSceneLoan(const CQuorvane& scene) : source_(&scene) {}

    // On the worker: the copy, null when memory ran out. From then on nothing reads the
    // document's scene.
    std::unique_ptr<CQuorvane> Copy();
    // Whether Copy has run, however it ended (any thread).
    bool Copied() const { return copied_; }
    // On the document's thread, once Copied(): the document's scene is no longer lent. False,
    // and nothing done, while the copy is still being made.
    bool Return();

    // Held until the scene is given back; the document takes no change meanwhile.
    std::shared_ptr<void> lent;

private:
    const CQuorvane* source_;
    std::atomic<bool> copied_{false};
};

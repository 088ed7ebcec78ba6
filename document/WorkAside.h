// Work beside the running program on a copy of the document's scene: a read (COpenAside) or an
// export (CExportAside). A big model's faces take seconds to copy, so the worker makes the copy
// itself; until it is made the document's scene is lent to it, and the document refuses every
// change and the window writes nothing into the scene (CMotionDoc::SceneLent). The work's
// messages for the user are kept for the document's thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scene/Host.h"

class CQuorvane;

class CWorkAside {
public:
    CWorkAside(const CWorkAside&) = delete;
    CWorkAside& operator=(const CWorkAside&) = delete;

    // Whether the worker has copied the scene (or could not, for want of memory), so that the
    // document's scene is free again (any thread).
    bool Copied() const { return copied_; }
    // On the document's thread, once Copied(): the document's scene is no longer lent. False,
    // and nothing done, while the copy is still being made.
    bool ReturnScene();
    // Whether the work has ended (any thread).
    bool Finished() const { return finished_; }
    // What the work had to say to the user (message number, text).
    const std::vector<std::pair<int, std::string>>& Messages() const { return host_.messages; }

protected:
    // On the document's thread: `scene` must stay unchanged and alive until Copied().
    CWorkAside(const CQuorvane& scene, std::string programFolder);
    ~CWorkAside();

    // On the worker: copies the lent scene into scene_, which then sends its messages to the
    // work. False, with no copy, when memory ran out. From here on nothing reads the
    // document's scene.
    bool CopyScene();

    struct KeepingHost : CHost {
        void ShowMessage(int id, const std::string& text) override { messages.emplace_back(id, text); }
        std::string ProgramFolder() override { return folder; }
        std::string folder;
        std::vector<std::pair<int, std::string>> messages;
    };
    KeepingHost host_;
    std::unique_ptr<CQuorvane> scene_;  // the copy, once made
    std::atomic<bool> finished_{false};

private:
    friend class CMotionDoc;
    const CQuorvane* source_;
    std::atomic<bool> copied_{false};
    // Held while the work exists; the document counts itself busy as long as it is.
    std::shared_ptr<void> busy_;
    // Held until the scene is given back; the document takes no change meanwhile.
    std::shared_ptr<void> lent_;
};

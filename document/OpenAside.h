// Opening a file beside the running program. The read goes into a scene of its own - a copy of
// the document's, since a model file is merged into what is there - on whichever thread runs
// it, while the program keeps drawing and answering. The document takes the result over only
// once the read is complete: a cancelled read leaves it exactly as it was, and so does a
// project file that cannot be read.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/Open.h"
#include "document/WorkAside.h"
#include "import/ReadWatch.h"
#include "scene/Host.h"
#include "scene/Scene.h"

class COpenAside : public CWorkAside {
public:
    // On the document's thread: the scene as the read starts from it, copied by Run on the
    // worker (a big model's faces take seconds to copy), so `scene` must stay unchanged and
    // alive until Copied(). Nothing of the copy is shared with the document's scene but the
    // render references, which the copy only holds.
    COpenAside(const CQuorvane& scene, std::string path, std::string programFolder,
               ReadKind kind = ReadKind::kOpen);
    ~COpenAside();

    // The copy of the scene, then the read, on any thread; messages for the user are kept for
    // the document's thread.
    void Run();
    // Once the scene is given back (ReturnScene) the document stays closed to changes until
    // the read is taken over or thrown away.
    // Asks the read to stop at its next block of input (any thread). The result is then
    // thrown away.
    void Cancel() { watch_.cancel = true; }
    bool Cancelled() const { return watch_.cancel; }
    // How far the read has got, 0 to 1 (0 while the size is unknown).
    double Progress() const;

    // How a model of another modeller's format is read (set before Run).
    ForeignImportSettings foreign;

    const std::string& Path() const { return path_; }
    ReadKind Kind() const { return kind_; }
    // Whether the size of the input is known, so that Progress means something.
    bool SizeKnown() const { return watch_.total > 0; }
    const OpenResult& Result() const { return result_; }
    // The scene as the read left it; null when it could not be copied.
    CQuorvane& Scene() { return *scene_; }

private:
    friend class CMotionDoc;
    std::string path_;
    ReadKind kind_;
    // Where the models' render geometry is made once the read is complete (null: none).
    CRenderDevice* geometry_ = nullptr;
    ReadWatch watch_;
    OpenResult result_;
};

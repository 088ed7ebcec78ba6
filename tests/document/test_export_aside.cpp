// An export written beside the document (CExportAside) must write what Save As writes directly,
// from the scene as it was when the export started whatever is edited once its copy is made;
// until then the document takes no change. A cancelled export must leave the files it was to
// replace untouched and no temporaries behind.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>

#include "document/DlgSave.h"
#include "document/DopeSheet.h"
#include "document/DocHost.h"
#include "document/Document.h"
#include "document/ExportAside.h"
#include "export/Dispatch.h"
#include "scene/ProjectFile.h"
#include "scene/SafeWrite.h"
#include "tests/export/ExportTestKit.h"
#include "viewport/ViewMath.h"

using namespace export_kit;

namespace {

const std::string kExamplesCube = std::string(DARUDU_SOURCE_DIR) + "/examples/cube.mqo";

// OK in every options dialog; failures recorded by message number and file; exports held for
// the test to run when `aside`.
class ExportHost : public CSilentDocHost {
public:
    explicit ExportHost(bool aside) : aside_(aside) {}
    bool RunExportOptionsDialog(CDlgSave&) override { return true; }
    void ReportFileError(int id, const std::string&, const std::string& path, const std::string&) override {
        reports.emplace_back(id, path);
    }
    bool RunsAside() const override { return aside_; }
    bool RunAside(std::unique_ptr<CExportAside>& write) override {
        held = std::move(write);
        return true;
    }
    // Runs the held export on a thread of its own and hands it back. The document gets its
    // scene back once the copy is made, and `whileWriting` runs on this thread then;
    // `cancelFirst` cancels the export before its copy is made.
    bool Finish(CMotionDoc& doc, const std::function<void(CExportAside&)>& whileWriting = {}, bool cancelFirst = false) {
        if (!held) return false;
        EXPECT_TRUE(doc.SceneLent()) << "the scene is lent until it is copied";
        if (cancelFirst) held->Cancel();
        std::thread worker([this] { held->Run(); });
        while (!held->Copied()) std::this_thread::yield();
        EXPECT_TRUE(held->ReturnScene());
        EXPECT_FALSE(doc.SceneLent());
        if (whileWriting) whileWriting(*held);
        worker.join();
        const bool written = doc.TakeExportAside(*held);
        held.reset();
        return written;
    }
    std::unique_ptr<CExportAside> held;
    std::vector<std::pair<int, std::string>> reports;

private:
    bool aside_;
};

// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> Files(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out[e.path().filename().string()] = ReadFile(e.path());
    return out;
}

bool HasTemporaries(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(kTempPrefix, 0) == 0) return true;
    return false;
}

// A flat grid of n x n quads split into triangles: enough text in most formats that the writer
// flushes many times before it ends.
CModel Grid(int n) {
    std::vector<CVector> vertices;
    std::vector<FaceSpec> faces;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) vertices.push_back({static_cast<float>(x), 0.0f, static_cast<float>(y)});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int a = y * (n + 1) + x;
            faces.push_back({{a, a + 1, a + n + 2}, 0, {}});
            faces.push_back({{a, a + n + 2, a + n + 1}, 0, {}});
        }
    return Model("grid", std::move(vertices), std::move(faces));
}

class ExportAside : public export_kit::KeepsRunExportOptions {};

}  // namespace

// Written beside the document, every kind of export - one file, a document with its buffer, a
// pair - comes out byte for byte as Save As writes it directly, although the document is
// edited while it is written.
TEST_F(ExportAside, WritesWhatSaveAsWritesWhateverIsEditedMeanwhile) {
    for (const int type : {2, 4, 5, 6, 11, 14, 15}) {
        SCOPED_TRACE(type);
        const ExportFormat* format = FindExportFormat(type);
        ASSERT_TRUE(format);
        // One folder for both, since some formats name the file they are written to.
        TempDir dir("export-aside");
        const std::string name = std::string("figure.") + format->extension;

        ExportHost directHost(false);
        CQuorvane directScene;
        Figure(directScene);
        CMotionDoc direct(directScene, directHost);
        direct.SaveAs(type, (dir.path() / name).string());
        const auto want = Files(dir.path());
        for (const auto& [file, bytes] : want) fs::remove(dir.path() / file);

        ExportHost asideHost(true);
        CQuorvane scene;
        Figure(scene);
        CMotionDoc doc(scene, asideHost);
        doc.SaveAs(type, (dir.path() / name).string());
        ASSERT_TRUE(asideHost.held) << "the export was handed over";
        EXPECT_TRUE(doc.Exporting());
        EXPECT_TRUE(Files(dir.path()).empty()) << "nothing is written before the export runs";
        // Edits once the copy is made, while it writes: a model moved and one deleted, the
        // frame changed.
        EXPECT_TRUE(asideHost.Finish(doc, [&](CExportAside&) {
            scene.models[0].vertices[0].x += 100;
            scene.selectedModel = 2;
            scene.DeleteSelectedModel();
            scene.currentFrame = 7;
        }));
        EXPECT_FALSE(doc.Exporting());

        const auto got = Files(dir.path());
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(got.size(), want.size());
        for (const auto& [file, bytes] : want) {
            ASSERT_TRUE(got.count(file)) << file;
            const std::string& g = got.at(file);
            if (g == bytes) continue;
            size_t at = 0;
            while (at < g.size() && at < bytes.size() && g[at] == bytes[at]) ++at;
            ADD_FAILURE() << file << " differs at byte " << at << ": \"" << g.substr(at > 40 ? at - 40 : 0, 100)
                          << "\" where Save As wrote \"" << bytes.substr(at > 40 ? at - 40 : 0, 100) << "\"";
        }
        EXPECT_EQ(asideHost.messages, directHost.messages);
        EXPECT_EQ(asideHost.reports, directHost.reports);
        EXPECT_TRUE(doc.IsModified()) << "as after every Save As export";
    }
}

// Cancelled while its copy of the scene is made, before it writes or while it writes, an export
// leaves the files it was to replace as they were and no temporary beside them, and says
// nothing. One export at a time, and no open or save meanwhile; the document takes no change
// while its scene is copied and is open to edits once the copy is made.
TEST_F(ExportAside, ACancelledExportLeavesTheOldFilesAndNothingElse) {
    ExportHost host(true);
    CQuorvane scene;
    Figure(scene);
    CModel grid = Grid(400);  // about 320,000 triangles: many megabytes of text
    grid.tracks = scene.models[0].tracks;
    scene.models.push_back(std::move(grid));
    scene.RefreshParentNames();
    scene.BuildTraversal();
    CMotionDoc doc(scene, host);
    enum When { kWhileCopying, kBeforeWriting, kWhileWriting };
    struct Case {
        int type;
        const char* name;
        When when;
    } cases[] = {{5, "scene.x", kWhileCopying}, {14, "scene.gltf", kWhileCopying}, {5, "scene.x", kBeforeWriting},
                 {5, "scene.x", kWhileWriting}, {14, "scene.gltf", kWhileWriting}, {6, "scene.bac", kWhileWriting}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " cancelled " + std::to_string(c.when));
        TempDir dir("export-cancel");
        const fs::path out = dir.path() / c.name;
        // What an earlier export left: the main file and, for the multi-file formats, its partner.
        std::ofstream(out) << "old";
        const fs::path partner = dir.path() / (c.type == 14 ? "scene.bin" : "scene.tra");
        if (c.type != 5) std::ofstream(partner) << "old partner";
        const auto before = Files(dir.path());

        doc.SaveAs(c.type, out.string());
        ASSERT_TRUE(host.held);
        EXPECT_FALSE(doc.BeginExportAside(c.type, out.string())) << "one export at a time";
        const int edits[] = {kCmdNextFrame, kCmdAddKey, kCmdUndo, kCmdInsertFrames, kCmdFirstFrame};
        const std::string start = ProjectBytes(scene);
        for (int id : edits) {
            EXPECT_FALSE(doc.QueryCommand(id).enabled) << id << " while the scene is copied";
            EXPECT_FALSE(doc.OnCommand(id)) << id;
        }
        EXPECT_EQ(ProjectBytes(scene), start);
        for (int id : {kCmdFileNew, kCmdFileOpen, kCmdFileSave, kCmdFileSaveAs}) EXPECT_FALSE(doc.QueryCommand(id).enabled) << id;
        EXPECT_FALSE(doc.ReadFile(kExamplesCube, ReadKind::kAddModel)) << "no read starts from a document still changing";
        bool cancelledWhileWriting = false;
        const bool written = host.Finish(
            doc,
            [&](CExportAside& w) {
                EXPECT_TRUE(doc.QueryCommand(kCmdNextFrame).enabled) << "the document may be edited once copied";
                EXPECT_TRUE(doc.QueryCommand(kCmdFirstFrame).enabled);
                EXPECT_FALSE(doc.QueryCommand(kCmdFileSaveAs).enabled) << "still one export at a time";
                if (c.when == kWhileCopying) return;
                if (c.when == kBeforeWriting) {
                    w.Cancel();
                    return;
                }
                while (!w.Finished() && w.BytesWritten() == 0) std::this_thread::yield();
                cancelledWhileWriting = !w.Finished();
                w.Cancel();
            },
            c.when == kWhileCopying);
        if (c.when == kWhileWriting) ASSERT_TRUE(cancelledWhileWriting) << "the writer ended before the first bytes were seen";
        EXPECT_FALSE(written);
        EXPECT_EQ(Files(dir.path()), before) << "the old files stay, nothing is added";
        EXPECT_FALSE(HasTemporaries(dir.path()));
        EXPECT_TRUE(host.reports.empty()) << "a cancel is no failure";
        EXPECT_FALSE(doc.Exporting());
        EXPECT_TRUE(doc.QueryCommand(kCmdFileSaveAs).enabled);
    }
}

// A write that fails beside the document is reported as Save As reports it, with the format's
// message and the file.
TEST_F(ExportAside, AFailedExportIsReportedAsSaveAsReportsIt) {
    for (const int type : {5, 14}) {
        std::vector<std::pair<int, std::string>> reports[2];
        for (const bool aside : {false, true}) {
            ExportHost host(aside);
            CQuorvane scene;
            Figure(scene);
            CMotionDoc doc(scene, host);
            doc.SaveAs(type, "/nonexistent-folder/out.file");
            if (aside) EXPECT_FALSE(host.Finish(doc));
            reports[aside] = host.reports;
        }
        ASSERT_EQ(reports[0].size(), 1u) << type;
        EXPECT_EQ(reports[0][0].first, FindExportFormat(type)->failureId);
        EXPECT_EQ(reports[1], reports[0]) << type;
    }
}

// While the copy is made on the worker, the window's thread draws the scene: the hierarchy
// walk (which keeps each record's matrix and the model's world matrix as caches), the motion
// path, the onion skin and the dope sheet's rows. None of that may write what the copy reads
// (run under ThreadSanitizer to see a race), and the export writes what Save As writes. (Making
// a model's vertex data writes its corner normals: the view leaves that until the copy is made.)
TEST_F(ExportAside, DrawingWhileTheSceneIsCopiedLeavesWhatTheCopyReads) {
    TempDir aside("export-drawing"), direct("export-drawing-direct");
    ExportHost host(true);
    CQuorvane scene;
    Figure(scene);
    CModel grid = Grid(300);  // enough faces that the copy takes a while
    grid.tracks = scene.models[0].tracks;
    scene.models.push_back(std::move(grid));
    scene.RefreshParentNames();
    scene.BuildTraversal();
    CQuorvane gridScene = scene;
    CMotionDoc doc(scene, host);
    doc.SaveAs(15, (aside.path() / "scene.glb").string());
    ASSERT_TRUE(host.held);
    CExportAside& write = *host.held;
    std::thread worker([&] { write.Run(); });
    int draws = 0;
    std::vector<Matrix4> world;
    std::vector<char> visited;
    do {
        WorldMatrices(scene, scene.currentAnimation, scene.currentFrame, world, visited);
        for (size_t m = 0; m < scene.models.size(); ++m)
            if (visited[m]) scene.models[m].worldMatrix = world[m];
        (void)view::MotionPath(scene, 0);
        (void)view::OnionSkinFrames(scene, 0, scene.currentFrame, 3, true);
        (void)CDopeSheet::Rows(scene);
        ++draws;
    } while (!write.Copied());
    EXPECT_TRUE(write.ReturnScene());
    worker.join();
    EXPECT_GT(draws, 0);
    EXPECT_TRUE(doc.TakeExportAside(write));
    host.held.reset();

    // What the direct way writes for the same scene.
    ExportHost gridHost(false);
    CMotionDoc gridDoc(gridScene, gridHost);
    gridDoc.SaveAs(15, (direct.path() / "scene.glb").string());
    EXPECT_EQ(ReadFile(aside.path() / "scene.glb"), ReadFile(direct.path() / "scene.glb"));
}

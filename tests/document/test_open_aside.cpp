// Opening a file on another thread (COpenAside) must end exactly as the direct open does - the
// same scene, path, modified flag, hints, messages and reports - and a cancelled read must leave
// the document as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "document/Document.h"
#include "document/OpenAside.h"
#include "document/Panes.h"
#include "scene/ProjectFile.h"
#include "scene/Scene.h"

namespace fs = std::filesystem;

namespace {

class RecordingHost : public CSilentDocHost {
public:
    void ReportFileError(int id, const std::string&, const std::string& path, const std::string& reason) override {
        reports.emplace_back(id, path + ": " + reason);
    }
    std::vector<std::pair<int, std::string>> reports;
};

class HintLog : public CView {
public:
    void OnUpdate(CView*, int hint) override { hints.push_back(hint); }
    std::vector<int> hints;
};

const std::string kExamples = std::string(DARUDU_SOURCE_DIR) + "/examples/";
const std::string kSamples = std::string(DARUDU_SAMPLES_DIR) + "/mqo/";

// What a document looks like after an open.
struct Outcome {
    std::string bytes, path, title;
    bool returned = false;  // what the open returned
    bool modified = false;
    std::vector<int> hints;
    std::vector<std::pair<int, std::string>> messages, reports;
    bool operator==(const Outcome&) const = default;
};

// A document holding `before` (opened directly, or nothing), then `path` opened directly or on
// a worker thread; `cancel` cancels the read before it is taken.
Outcome Open(const std::string& before, const std::string& path, bool aside, bool cancel = false) {
    RecordingHost host;
    CQuorvane scene;
    CMotionDoc doc(scene, host);
    doc.OnNewDocument();
    if (!before.empty()) doc.OpenDocumentFile(before);
    doc.SetModifiedFlag(false);  // nothing to ask about
    const std::string start = ProjectBytes(scene);
    HintLog log;
    doc.AddView(&log);
    host.messages.clear();
    bool returned = false;
    if (!aside) {
        returned = doc.OpenDocumentFile(path);
    } else {
        std::unique_ptr<COpenAside> read = doc.BeginOpenAside(path);
        EXPECT_TRUE(read);
        std::thread worker([&] { read->Run(); });
        worker.join();
        if (cancel) read->Cancel();
        returned = doc.TakeOpenAside(*read);
        if (cancel) {
            EXPECT_FALSE(returned);
            EXPECT_EQ(ProjectBytes(scene), start) << "a cancelled read changes nothing";
        }
    }
    doc.RemoveView(&log);
    return {ProjectBytes(scene), doc.GetPathName(), doc.GetTitle(), returned, doc.IsModified(),
            log.hints, host.messages, host.reports};
}

TEST(OpenAside, EndsAsTheDirectOpenDoes) {
    const fs::path dir = fs::temp_directory_path() / ("darudu-aside-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string project = (dir / "arm.trm").string();
    {
        RecordingHost host;
        CQuorvane scene;
        CMotionDoc doc(scene, host);
        doc.OnNewDocument();
        doc.OpenDocumentFile(kExamples + "arm.mqo");
        ASSERT_TRUE(doc.SaveProject(project));
    }
    std::ofstream(dir / "junk.trm") << "not a project";
    struct Case {
        const char* what;
        std::string before, path;
    } cases[] = {
        {"a model into a new document", "", kExamples + "cube.mqo"},
        {"a model merged into another", kExamples + "arm.mqo", kExamples + "cube.mqo"},
        {"a model with a missing texture", "", kSamples + "soldier/heisi_lines_missing_bmp.mqo"},
        {"a project over a model", kExamples + "cube.mqo", project},
        {"a project that cannot be read", kExamples + "cube.mqo", (dir / "junk.trm").string()},
        {"a model that is not there", kExamples + "arm.mqo", (dir / "missing.mqo").string()},
    };
    for (const Case& c : cases) {
        const Outcome direct = Open(c.before, c.path, false);
        const Outcome aside = Open(c.before, c.path, true);
        EXPECT_EQ(aside.bytes, direct.bytes) << c.what;
        EXPECT_EQ(aside.path, direct.path) << c.what;
        EXPECT_EQ(aside.title, direct.title) << c.what;
        EXPECT_EQ(aside.returned, direct.returned) << c.what;
        EXPECT_EQ(aside.modified, direct.modified) << c.what;
        EXPECT_EQ(aside.hints, direct.hints) << c.what;
        EXPECT_EQ(aside.messages, direct.messages) << c.what;
        EXPECT_EQ(aside.reports, direct.reports) << c.what;
    }
    fs::remove_all(dir);
}

TEST(OpenAside, ACancelledReadLeavesTheDocumentAsItWas) {
    for (const std::string& before : {std::string(), kExamples + "arm.mqo"}) {
        const Outcome start = Open(before, kExamples + "cube.mqo", true, true);
        RecordingHost host;
        CQuorvane scene;
        CMotionDoc doc(scene, host);
        doc.OnNewDocument();
        if (!before.empty()) doc.OpenDocumentFile(before);
        EXPECT_EQ(start.bytes, ProjectBytes(scene)) << before;
        EXPECT_TRUE(start.hints.empty()) << "no view is told of anything";
        EXPECT_EQ(start.path, doc.GetPathName());
    }
}

// A host that runs reads beside the document: it keeps what it is handed, and the test runs
// and hands it back.
class AsideHost : public RecordingHost {
public:
    bool RunsAside() const override { return true; }
    bool RunAside(std::unique_ptr<COpenAside>& read) override {
        held = std::move(read);
        return true;
    }
    std::optional<FileChoice> ChooseFile(const FileRequest&) override { return choice; }
    // Runs the held read on a thread of its own, then the document takes it (or, cancelled,
    // drops it); false when nothing was held.
    bool Finish(CMotionDoc& doc, bool cancel = false) {
        if (!held) return false;
        std::thread worker([&] { held->Run(); });
        worker.join();
        if (cancel) held->Cancel();
        const bool taken = doc.TakeOpenAside(*held);
        held.reset();
        return taken;
    }
    std::unique_ptr<COpenAside> held;
    std::optional<FileChoice> choice;
};

// Starts a new document and reads arm.mqo into it beside it, the read taken over.
::testing::AssertionResult OpenArm(CMotionDoc& doc, AsideHost& host) {
    doc.OnNewDocument();
    doc.OpenDocumentFile(kExamples + "arm.mqo");
    if (host.Finish(doc)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "arm.mqo was not read";
}

// A document after `before`, then `path` read as `kind`, directly or beside it; also the
// document after one Undo, for the step a merge makes.
struct KindOutcome {
    Outcome open;
    std::string afterUndo;
    ReadKind kind = ReadKind::kOpen;
};

KindOutcome ReadAs(const std::string& before, const std::string& path, ReadKind kind, bool aside) {
    AsideHost asideHost;
    RecordingHost directHost;
    RecordingHost& host = aside ? asideHost : directHost;
    CQuorvane scene;
    CMotionDoc doc(scene, host);
    doc.OnNewDocument();
    if (!before.empty()) {
        doc.OpenDocumentFile(before);
        if (aside) asideHost.Finish(doc);
    }
    doc.SetModifiedFlag(false);
    HintLog log;
    doc.AddView(&log);
    host.messages.clear();
    bool returned = doc.ReadFile(path, kind);
    if (aside) {
        EXPECT_TRUE(returned) << "the read was handed over";
        EXPECT_TRUE(asideHost.held && asideHost.held->Kind() == kind);
        returned = asideHost.Finish(doc);
    }
    doc.RemoveView(&log);
    KindOutcome out{{ProjectBytes(scene), doc.GetPathName(), doc.GetTitle(), returned, doc.IsModified(), log.hints,
                     host.messages, host.reports},
                    {},
                    kind};
    doc.OnCommand(kCmdUndo);
    out.afterUndo = ProjectBytes(scene);
    return out;
}

}  // namespace

// Every way a file comes in - Open, File > Open, a drop, Add model - ends beside the document
// exactly as it ends read directly, including the history step a merge makes.
TEST(OpenAside, EveryKindOfReadEndsAsTheDirectOneDoes) {
    const fs::path dir = fs::temp_directory_path() / ("darudu-aside-kinds-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "junk.trm") << "not a project";
    std::ofstream(dir / "junk.obj") << "v 1 2\nf 1 2 9\n";
    const std::string project = (dir / "arm.trm").string();
    {
        RecordingHost host;
        CQuorvane scene;
        CMotionDoc doc(scene, host);
        doc.OpenDocumentFile(kExamples + "arm.mqo");
        ASSERT_TRUE(doc.SaveProject(project));
    }
    struct Case {
        ReadKind kind;
        std::string before, path;
    } cases[] = {
        {ReadKind::kOpenCommand, kExamples + "arm.mqo", kExamples + "cube.mqo"},
        {ReadKind::kOpenCommand, kExamples + "cube.mqo", project},
        {ReadKind::kOpenCommand, kExamples + "cube.mqo", (dir / "junk.trm").string()},
        {ReadKind::kOpenCommand, kExamples + "cube.mqo", (dir / "junk.obj").string()},
        {ReadKind::kDropModel, kExamples + "arm.mqo", kExamples + "cube.mqo"},
        {ReadKind::kDropModel, "", (dir / "missing.mqo").string()},
        {ReadKind::kAddModel, kExamples + "arm.mqo", kExamples + "cube.mqo"},
        {ReadKind::kAddModel, kExamples + "arm.mqo", (dir / "junk.obj").string()},
        {ReadKind::kAddModel, "", kSamples + "soldier/heisi_lines_missing_bmp.mqo"},
        {ReadKind::kOpen, kExamples + "arm.mqo", kExamples + "cube.mqo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " " + c.path);
        const KindOutcome direct = ReadAs(c.before, c.path, c.kind, false);
        const KindOutcome aside = ReadAs(c.before, c.path, c.kind, true);
        EXPECT_EQ(aside.open.bytes, direct.open.bytes);
        EXPECT_EQ(aside.open.path, direct.open.path);
        EXPECT_EQ(aside.open.title, direct.open.title);
        EXPECT_EQ(aside.open.returned, direct.open.returned);
        EXPECT_EQ(aside.open.modified, direct.open.modified);
        EXPECT_EQ(aside.open.hints, direct.open.hints);
        EXPECT_EQ(aside.open.messages, direct.open.messages);
        EXPECT_EQ(aside.open.reports, direct.open.reports);
        EXPECT_EQ(aside.afterUndo, direct.afterUndo) << "the same history step";
    }
    fs::remove_all(dir);
}

// A device whose model geometry can be made on any thread: what it made, and where.
class AsideDevice : public CRenderDevice {
public:
    std::shared_ptr<RenderResource> CreateTexture(int, int, const uint32_t*) override { return nullptr; }
    std::shared_ptr<RenderResource> BuildModelBuffer(CModel&) override {
        ++onItsThread;
        return std::make_shared<RenderResource>();
    }
    std::shared_ptr<RenderResource> BuildModelBufferAside(CModel&, size_t materialCount) override {
        std::lock_guard<std::mutex> lock(mutex);
        made.push_back({std::make_shared<RenderResource>(), std::this_thread::get_id(), materialCount});
        return made.back().resource;
    }
    struct Made {
        std::shared_ptr<RenderResource> resource;
        std::thread::id thread;
        size_t materials;
    };
    std::mutex mutex;
    std::vector<Made> made;
    int onItsThread = 0;
};

// The models' render geometry of a read is made on the read's thread, for the scene as the
// document takes it over, and the document keeps it: the device's thread makes none of it.
TEST(OpenAside, TheModelsGeometryIsMadeBesideTheDocument) {
    AsideHost host;
    AsideDevice device;
    CQuorvane scene;
    scene.device = &device;
    CMotionDoc doc(scene, host);
    doc.OnNewDocument();
    ASSERT_TRUE(doc.ReadFile(kExamples + "cube.mqo", ReadKind::kOpenCommand));
    ASSERT_TRUE(host.Finish(doc));
    ASSERT_TRUE(doc.ReadFile(kExamples + "arm.mqo", ReadKind::kAddModel));
    ASSERT_TRUE(host.Finish(doc));
    ASSERT_FALSE(scene.models.empty());
    EXPECT_EQ(device.onItsThread, 0);
    EXPECT_EQ(device.made.size(), scene.models.size()) << "each model once: the first ones kept theirs";
    for (size_t i = 0; i < scene.models.size(); ++i) {
        SCOPED_TRACE(i);
        const auto it = std::find_if(device.made.begin(), device.made.end(),
                                     [&](const AsideDevice::Made& m) { return m.resource == scene.models[i].vertexBuffer; });
        ASSERT_NE(it, device.made.end());
        EXPECT_NE(it->thread, std::this_thread::get_id());
    }
    EXPECT_EQ(device.made.back().materials, scene.materials.size());
}

// While a read runs beside it the document refuses every command that would change it and a
// second read; once the read is taken over (or cancelled) they are offered again. File > Open
// and Add model hand their reads over rather than reading at once.
TEST(OpenAside, CommandsWaitForTheReadAndOpenAndAddModelHandTheirsOver) {
    AsideHost host;
    CQuorvane scene;
    CMotionDoc doc(scene, host);
    ASSERT_TRUE(OpenArm(doc, host));
    scene.selectedModel = 0;
    doc.SetModifiedFlag(false);
    const std::string start = ProjectBytes(scene);
    const size_t armModels = scene.models.size();
    const int commands[] = {kCmdUndo, kCmdAddKey, kCmdFileOpen, kCmdFileNew, kCmdFileSaveAs, kCmdNextFrame, kCmdPlay};
    for (const bool viaOpen : {true, false}) {
        SCOPED_TRACE(viaOpen ? "File > Open" : "Add model");
        host.choice = FileChoice{kExamples + "cube.mqo", 1};
        if (viaOpen) {
            ASSERT_TRUE(doc.OnCommand(kCmdFileOpen));
        } else {
            CHierarchyLogic tree(doc);
            ASSERT_TRUE(tree.AddModel());
        }
        ASSERT_TRUE(host.held);
        EXPECT_EQ(host.held->Kind(), viaOpen ? ReadKind::kOpenCommand : ReadKind::kAddModel);
        EXPECT_TRUE(doc.Reading());
        EXPECT_EQ(ProjectBytes(scene), start) << "nothing changes before the read is taken";
        for (int id : commands) {
            EXPECT_FALSE(doc.QueryCommand(id).enabled) << id;
            EXPECT_FALSE(doc.OnCommand(id)) << id;
        }
        EXPECT_FALSE(doc.ReadFile(kExamples + "cube.mqo", ReadKind::kDropModel)) << "no second read";
        EXPECT_FALSE(doc.OpenDocumentFile(kExamples + "cube.mqo"));
        // Cancelled first, then taken: nothing, then the merge as one step.
        if (viaOpen) {
            EXPECT_FALSE(host.Finish(doc, true));
            EXPECT_EQ(ProjectBytes(scene), start);
            EXPECT_FALSE(doc.IsModified());
        } else {
            EXPECT_TRUE(host.Finish(doc));
            EXPECT_GT(scene.models.size(), armModels);
            EXPECT_TRUE(doc.IsModified());
        }
        EXPECT_FALSE(doc.Reading());
        for (int id : {kCmdUndo, kCmdFileOpen, kCmdFileSaveAs, kCmdNextFrame}) EXPECT_TRUE(doc.QueryCommand(id).enabled) << id;
    }
    ASSERT_TRUE(doc.OnCommand(kCmdUndo));
    EXPECT_EQ(ProjectBytes(scene), start) << "the added model goes in one step";
    // A read thrown away without being taken (the window closed) leaves the document free too.
    ASSERT_TRUE(doc.ReadFile(kExamples + "cube.mqo", ReadKind::kOpenCommand));
    EXPECT_TRUE(doc.Reading());
    host.held.reset();
    EXPECT_FALSE(doc.Reading());
}

// A merge (a drop or Add model) copies the document's scene on its worker: while the copy is made
// the scene is lent and nothing may change it; once given back the document still waits for the
// read. Cancelled while the copy is made or after the read, a merge leaves the document exactly as
// it was - the scene, its history and the modified mark - and nothing is left lent.
TEST(OpenAside, ACancelledMergeLeavesTheDocumentAsItWas) {
    for (const ReadKind kind : {ReadKind::kDropModel, ReadKind::kAddModel}) {
        for (const bool whileCopying : {true, false}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + (whileCopying ? " while copying" : " after reading"));
            AsideHost host;
            CQuorvane scene;
            CMotionDoc doc(scene, host);
            ASSERT_TRUE(OpenArm(doc, host));
            // A history to keep: a pose and a key.
            scene.selectedModel = 1;
            ASSERT_TRUE(doc.OnCommand(kCmdNextFrame));
            ASSERT_TRUE(doc.OnCommand(kCmdAddKey));
            const std::string start = ProjectBytes(scene);
            const size_t undoSteps = scene.undoIds.size();
            const uint64_t undoTop = scene.UndoTopId();
            ASSERT_GT(undoSteps, 0u);

            ASSERT_TRUE(doc.ReadFile(kExamples + "cube.mqo", kind));
            ASSERT_TRUE(host.held);
            EXPECT_TRUE(doc.SceneLent());
            EXPECT_FALSE(host.held->ReturnScene()) << "not before the copy is made";
            EXPECT_TRUE(doc.SceneLent());
            for (int id : {kCmdUndo, kCmdNextFrame, kCmdAddKey}) EXPECT_FALSE(doc.OnCommand(id)) << id;
            if (whileCopying) host.held->Cancel();
            std::thread worker([&] { host.held->Run(); });
            while (!host.held->Copied()) std::this_thread::yield();
            EXPECT_TRUE(host.held->ReturnScene());
            EXPECT_FALSE(doc.SceneLent());
            EXPECT_TRUE(doc.Reading()) << "the document still waits for the read";
            EXPECT_FALSE(doc.QueryCommand(kCmdNextFrame).enabled);
            worker.join();
            if (!whileCopying) host.held->Cancel();
            EXPECT_FALSE(doc.TakeOpenAside(*host.held));
            host.held.reset();

            EXPECT_EQ(ProjectBytes(scene), start);
            EXPECT_EQ(scene.undoIds.size(), undoSteps);
            EXPECT_EQ(scene.UndoTopId(), undoTop);
            EXPECT_FALSE(doc.Reading());
            EXPECT_FALSE(doc.SceneLent());
            EXPECT_TRUE(host.reports.empty()) << "a cancel is no failure";
            ASSERT_TRUE(doc.OnCommand(kCmdUndo)) << "the history works on as before";
        }
    }
}

// A project read beside the document reports how far it has got - the file read into memory,
// then taken apart, as one way through twice its size - and a cancel stops it within a block,
// long before its end, with the document as it was.
TEST(OpenAside, AProjectReadReportsItsWayAndStopsAtACancelWithinABlock) {
    const fs::path dir = fs::temp_directory_path() / ("darudu-aside-progress-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A grid of 2 n^2 triangles as a model file, kept as a project of tens of megabytes.
    const int n = 600;
    {
        std::ofstream f(dir / "grid.mqo", std::ios::binary);
        f << "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\nObject \"grid\" {\r\n\tfacet 59.5\r\n\tvertex "
          << (n + 1) * (n + 1) << " {\r\n";
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x) f << "\t\t" << x << " 0 " << y << "\r\n";
        f << "\t}\r\n\tface " << 2 * n * n << " {\r\n";
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const int a = y * (n + 1) + x, b = a + 1, c = a + n + 2, d = a + n + 1;
                f << "\t\t3 V(" << a << ' ' << b << ' ' << c << ")\r\n\t\t3 V(" << a << ' ' << c << ' ' << d << ")\r\n";
            }
        f << "\t}\r\n}\r\nEof\r\n";
    }
    const std::string project = (dir / "grid.trm").string();
    {
        RecordingHost host;
        CQuorvane scene;
        CMotionDoc doc(scene, host);
        ASSERT_TRUE(doc.OpenDocumentFile((dir / "grid.mqo").string()));
        ASSERT_TRUE(doc.SaveProject(project));
    }
    const int64_t size = static_cast<int64_t>(fs::file_size(project));
    ASSERT_GT(size, 20 * kReadProgressBlock);

    AsideHost host;
    CQuorvane scene;
    CMotionDoc doc(scene, host);
    ASSERT_TRUE(OpenArm(doc, host));
    doc.SetModifiedFlag(false);
    const std::string start = ProjectBytes(scene);
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "read to its end");
        ASSERT_TRUE(doc.ReadFile(project, ReadKind::kOpenCommand));
        ASSERT_TRUE(host.held);
        COpenAside& read = *host.held;
        std::thread worker([&] { read.Run(); });
        // Followed as the progress bar follows it, cancelled once a third of the way through
        // taking the project apart.
        std::vector<double> seen;
        double atCancel = -1;
        while (!read.Finished()) {
            const double p = read.SizeKnown() ? read.Progress() : 0.0;
            if (seen.empty() || p != seen.back()) seen.push_back(p);
            if (cancel && atCancel < 0 && p > 0.66) {
                read.Cancel();
                atCancel = read.Progress();
            }
            std::this_thread::yield();
        }
        worker.join();
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "the bar never goes back";
        EXPECT_GT(std::count_if(seen.begin(), seen.end(), [](double p) { return p > 0 && p < 0.5; }), 2)
            << "the file read into memory is reported block by block";
        EXPECT_GT(std::count_if(seen.begin(), seen.end(), [](double p) { return p > 0.5 && p < 1; }), 2)
            << "taking it apart is reported block by block";
        if (!cancel) {
            EXPECT_EQ(read.Progress(), 1.0);
            EXPECT_TRUE(doc.TakeOpenAside(read));
            host.held.reset();
            ASSERT_EQ(scene.models.size(), 1u);
            EXPECT_EQ(scene.models[0].faces.size(), size_t{2} * n * n);
            continue;
        }
        ASSERT_GE(atCancel, 0) << "the read ended before it could be cancelled";
        const double block = static_cast<double>(kReadProgressBlock) / static_cast<double>(2 * size);
        EXPECT_LE(read.Progress(), atCancel + 2 * block) << "stopped within a block of the cancel";
        EXPECT_FALSE(doc.TakeOpenAside(read));
        host.held.reset();
        EXPECT_EQ(ProjectBytes(scene), start);
        EXPECT_FALSE(doc.IsModified());
        EXPECT_TRUE(host.reports.empty()) << "a cancel is no failure";
    }
    fs::remove_all(dir);
}

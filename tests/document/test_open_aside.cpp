// Opening a file on another thread (COpenAside) must end exactly as the direct open does - the
// same scene, path, modified flag, hints, messages and reports - and a cancelled read must leave
// the document as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "document/Document.h"
#include "document/OpenAside.h"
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

}  // namespace

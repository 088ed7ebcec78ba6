// Autosave and recovery without a window: what is written when, which files count as left by a
// gone process, and what taking one back does to the document.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "document/DocHost.h"
#include "document/Document.h"
#include "document/Recovery.h"
#include "scene/ProjectFile.h"
#include "scene/Scene.h"
#include "tests/export/TestFiles.h"

namespace fs = std::filesystem;
using export_test_files::TempDir;

namespace {

// A pid that surely runs no process: a child that has ended and been reaped.
long GonePid() {
    // The child exits at once and waitpid reaps it, so the returned pid belongs to no process, not
    // even a zombie that still holds it.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

// A silent host that keeps every path handed to the recent-file list, so a test can check that
// recovery adds none.
struct RecordingHost : CSilentDocHost {
    std::vector<std::string> recent;
    void AddToRecentFileList(const std::string& path) override { recent.push_back(path); }
};

// Two models, "base" and its child "arm", each with one 61-frame track keyed at frame 0; arm also
// has a key at frame 20 at (5, 6, 7), which a recovered copy must still hold.
void TwoModels(CQuorvane& s) {
    for (const char* name : {"base", "arm"}) {
        CModel& m = s.models.emplace_back();
        m.name = name;
        m.tracks.emplace_back(61);
        m.tracks[0][0].key = 1;
    }
    s.models[1].parentIndex = 0;
    s.models[1].tracks[0][20].position = CVector(5, 6, 7);
    s.models[1].tracks[0][20].key = 1;
    s.lastFrame = s.previousLastFrame = 60;
}

// The whole file as raw bytes for an exact comparison; a file that cannot be opened reads as
// empty.
std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(Recovery, WrittenOnlyWhileModifiedAndNeverOverTheUsersFile) {
    TempDir dir("recovery");
    // Two folder levels that do not exist yet, so the first write that happens must create them.
    const std::string folder = (dir.path() / "state" / "tarvio-darudu").string();
    RecordingHost host;
    CQuorvane s;
    TwoModels(s);
    CMotionDoc doc(s, host);
    // An existing file with known text becomes the document's path, to show that autosave never
    // writes there.
    const fs::path mine = dir.path() / "mine.trm";
    { std::ofstream(mine) << "the user's own bytes"; }
    doc.SetPathName(mine.string(), false);
    CRecovery r(folder, 4242);

    doc.SetModifiedFlag(false);
    // An unmodified document is no error: the call returns true and writes no file.
    ASSERT_TRUE(r.Autosave(doc, nullptr));
    EXPECT_FALSE(fs::exists(r.ProjectPath())) << "nothing to lose, nothing written";

    doc.SetModifiedFlag(true);
    std::string why;
    ASSERT_TRUE(r.Autosave(doc, &why)) << why;  // the folders are made on the way
    // The same bytes ProjectBytes gives for the scene, so a recovery file is a whole project file.
    EXPECT_TRUE(Bytes(r.ProjectPath()) == ProjectBytes(s)) << "the project image of the document";
    EXPECT_EQ(Bytes(mine), "the user's own bytes");

    // Saved since: the next tick removes the file; a clean exit does too.
    doc.SetModifiedFlag(false);
    ASSERT_TRUE(r.Autosave(doc, nullptr));
    EXPECT_FALSE(fs::exists(r.ProjectPath()));
    doc.SetModifiedFlag(true);
    ASSERT_TRUE(r.Autosave(doc, nullptr));
    r.Discard();
    EXPECT_TRUE(fs::is_empty(folder));

    // A folder that cannot be made is reported, not fatal.
    { std::ofstream(dir.path() / "file") << "x"; }
    // A regular file named "file" stands where a folder is needed, so "file/sub" cannot be made;
    // the reason names that path.
    CRecovery blocked((dir.path() / "file" / "sub").string(), 4242);
    EXPECT_FALSE(blocked.Autosave(doc, &why));
    EXPECT_NE(why.find("file"), std::string::npos) << why;
}

TEST(Recovery, OnlyFilesOfGoneProcessesAreOffered) {
    TempDir dir("recovery");
    const std::string folder = dir.path().string();
    RecordingHost host;
    CQuorvane s;
    TwoModels(s);
    CMotionDoc doc(s, host);
    doc.SetModifiedFlag(true);
    doc.SetPathName("/somewhere/walk.trm", false);

    const long gone = GonePid();
    // Three autosaves into one folder: a reaped pid, the parent (still running) and this process;
    // only the first counts as left by a gone process.
    ASSERT_TRUE(CRecovery(folder, gone).Autosave(doc, nullptr));
    ASSERT_TRUE(CRecovery(folder, getppid()).Autosave(doc, nullptr));  // a process that still runs
    ASSERT_TRUE(CRecovery(folder, getpid()).Autosave(doc, nullptr));   // this one's own
    // Names with no pid, a non-numeric pid, a .tmp ending or another stem are not taken as
    // recovery files.
    for (const char* stray : {"recovery-.trm", "recovery-12x.trm", "recovery-5.trm.tmp", "notes.trm"})
        std::ofstream(dir.path() / stray) << "x";
    // The right name, but a directory, so it is skipped.
    fs::create_directory(dir.path() / "recovery-7.trm");  // not a file

    const std::vector<RecoveryFile> found = CRecovery(folder, getpid()).Orphans();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].pid, gone);
    // The document's path is kept with the recovery file and comes back with it.
    EXPECT_EQ(found[0].originalPath, "/somewhere/walk.trm");
    RemoveRecovery(found[0]);
    EXPECT_TRUE(CRecovery(folder, getpid()).Orphans().empty());
    // After removal no .path file is left for that pid either.
    EXPECT_FALSE(fs::exists(dir.path() / ("recovery-" + std::to_string(gone) + ".path")));
}

TEST(Recovery, TakenBackAsAModifiedDocumentUnderItsOldNameOrUntitled) {
    TempDir dir("recovery");
    RecordingHost host;
    CQuorvane saved;
    TwoModels(saved);
    CMotionDoc before(saved, host);
    before.SetModifiedFlag(true);
    CRecovery r(dir.path().string(), 99);
    ASSERT_TRUE(r.Autosave(before, nullptr));

    // Once under an old path, once with none, which must come back untitled.
    for (const std::string original : {"/work/walk.trm", ""}) {
        CQuorvane s;
        CMotionDoc doc(s, host);
        // Start from an empty new document, so the models can only come from the recovery file.
        doc.OnNewDocument();
        std::string why;
        ASSERT_TRUE(doc.RecoverFrom(r.ProjectPath(), original, &why)) << why;
        ASSERT_EQ(s.models.size(), 2u);
        EXPECT_EQ(s.models[1].name, "arm");
        EXPECT_EQ(s.models[1].parentIndex, 0);
        EXPECT_EQ(s.models[1].tracks[0][20].position, CVector(5, 6, 7));
        EXPECT_EQ(s.models[1].tracks[0][20].key, 1);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(doc.GetPathName(), original);
        EXPECT_EQ(doc.GetTitle(), original.empty() ? std::string(kTextUntitled) : "walk.trm");
    }
    EXPECT_TRUE(host.recent.empty()) << "a recovery file never reaches the recent-file list";

    // A damaged recovery file leaves the document as it was.
    { std::ofstream(dir.path() / "bad.trm") << "not a project"; }
    CQuorvane s;
    TwoModels(s);
    s.models[0].name = "kept";
    // Recognisable content and a clear flag, to show that a failed take-back changes neither.
    CMotionDoc doc(s, host);
    std::string why;
    EXPECT_FALSE(doc.RecoverFrom((dir.path() / "bad.trm").string(), "/x.trm", &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(s.models[0].name, "kept");
    EXPECT_FALSE(doc.IsModified());
}

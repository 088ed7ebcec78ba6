// The document: command state and effects, frame and key stepping, new/open/save with the save
// question, views; and the scene side of the panes and frame dialogs. A scripted host stands in
// for every dialog, question and chooser.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cmath>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/DlgSave.h"
#include "document/Document.h"
#include "document/Panes.h"
#include "scene/ProjectFile.h"
#include "scene/Scene.h"

namespace fs = std::filesystem;

namespace {

// Answers from queues (an empty queue cancels) and records everything it was asked.
class ScriptedHost : public CDocHost {
public:
    // Messages are recorded only. They ask nothing, so Asked does not count them.
    void ShowMessage(int id, const std::string& text) override { messages.emplace_back(id, text); }
    // A fixed folder that cannot exist, so a chooser that falls back to the program's folder shows
    // it exactly.
    std::string ProgramFolder() override { return "/nonexistent-program-folder/"; }
    Answer AskYesNoCancel(int id, const std::string& text) override {
        questions.emplace_back(id, text);
        // An empty queue answers Cancel, so a test that queues nothing checks the cancelled path.
        if (answers.empty()) return Answer::kCancel;
        const Answer a = answers.front();
        // Answers are used in the order they were queued, one per question.
        answers.pop_front();
        return a;
    }
    std::optional<FileChoice> ChooseFile(const FileRequest& r) override {
        fileRequests.push_back(r);
        // No queued file means the chooser was cancelled.
        if (files.empty()) return std::nullopt;
        auto f = files.front();
        files.pop_front();
        return f;
    }
    // Each frame dialog records the values it opened with and takes the next queued pair.
    template <class D>
    bool Dialog(D& d, int& first, int& second) {
        // The prefilled pair is recorded before any answer, so tests can check what the dialog
        // opened with.
        opened.push_back({first, second});
        if (dialogs.empty()) return false;
        const auto v = dialogs.front();
        dialogs.pop_front();
        // A queued nullopt is a cancel in the middle of other answers.
        if (!v) return false;
        first = (*v)[0];
        second = (*v)[1];
        return true;
    }
    // Each dialog's two fields are passed by reference, so the queued pair overwrites them as OK
    // would.
    bool RunKeyFrameDialog(CDlgKeyFrame& d) override { return Dialog(d, d.frame, d.choice); }
    bool RunInsertDialog(CDlgInsert& d) override { return Dialog(d, d.after, d.count); }
    bool RunDeleteDialog(CDlgDelete& d) override { return Dialog(d, d.start, d.end); }
    // The export options dialog: recorded, then OK with the values it opened with.
    bool RunExportOptionsDialog(CDlgSave& d) override {
        // The title is recorded and OK is returned with the fields unchanged, so a writer receives
        // the dialog's own defaults.
        exportDialogs.push_back(d.Title());
        return true;
    }
    bool ChooseColor(uint32_t& c) override {
        // The colour the chooser opened with is recorded even when it is then cancelled.
        colorStarts.push_back(c);
        if (colors.empty()) return false;
        c = colors.front();
        colors.pop_front();
        return true;
    }
    void AddToRecentFileList(const std::string& path) override { recent.push_back(path); }
    void ReportFileError(int id, const std::string&, const std::string& path, const std::string& reason) override {
        // Path and reason are joined so a test can count errors and read them in one string.
        fileErrors.push_back({id, path + ": " + reason});
    }

    // Queues of scripted answers, one per kind of question, each consumed from the front.
    std::deque<Answer> answers;
    std::deque<std::optional<FileChoice>> files;
    std::deque<std::optional<std::array<int, 2>>> dialogs;
    std::deque<uint32_t> colors;

    // Records of everything the document showed or asked, in order.
    std::vector<std::pair<int, std::string>> messages, questions, fileErrors;
    std::vector<FileRequest> fileRequests;
    std::vector<std::array<int, 2>> opened;
    std::vector<uint32_t> colorStarts;
    std::vector<std::string> recent;
    std::vector<std::string> exportDialogs;

    // Counts only the interactions that ask the user something, so zero proves no dialog,
    // question, chooser or colour picker opened.
    size_t Asked() const { return questions.size() + fileRequests.size() + opened.size() + colorStarts.size(); }
};

class HintLog : public CView {
public:
    // Hints are appended in the order they arrive.
    void OnUpdate(CView*, int hint) override { hints.push_back(hint); }
    std::vector<int> hints;
};

using Hints = std::vector<int>;

// A document over a scene of `models` models M0, M1, ... with one 61-frame track each: record f
// has x = 1000·model + f, only frame 0 is a key. Nothing selected.
struct DocFixture {
    ScriptedHost host;
    CQuorvane s;
    // The document holds the scene and host declared just above, so those members must come first
    // and be built first.
    CMotionDoc doc{s, host};
    HintLog log;

    // Two models of 61 frames by default. For example, model 1's record at frame 30 has x = 1000 ·
    // 1 + 30 = 1030, until a derive replaces it.
    explicit DocFixture(int models = 2, int frames = 61) {
        for (int m = 0; m < models; ++m) {
            CModel& mod = s.models.emplace_back();
            mod.name = "M" + std::to_string(m);
            Track t(static_cast<size_t>(frames));
            for (int f = 0; f < frames; ++f) t[f].position.x = static_cast<float>(1000 * m + f);
            // Only frame 0 is a key, so a derive holds the frame 0 pose on every later frame, for
            // example x = 1000 on model 1.
            t[0].key = 1;
            mod.tracks.push_back(std::move(t));
        }
        // Both values match the track length, frames 0 to 60.
        s.lastFrame = s.previousLastFrame = frames - 1;
        // The log is registered at once, so it receives every hint from the first command on.
        doc.AddView(&log);
    }
    // Animation 0 unless given, the only one the fixture builds.
    CAnimation& At(int model, int frame, int animation = 0) { return s.models[model].tracks[animation][frame]; }
    void Key(int model, int frame) { At(model, frame).key = 1; }
    // Everything a command could change in the tracks, with the frame and selection.
    std::vector<Track> Tracks() const {
        // A copy of every track, taken before a command, so SameTracks can prove the command
        // changed nothing.
        std::vector<Track> out;
        for (const CModel& m : s.models)
            for (const Track& t : m.tracks) out.push_back(t);
        return out;
    }
};

bool SameTracks(const std::vector<Track>& a, const std::vector<Track>& b) {
    // Differing track counts or lengths fail before any pose is compared. Only the fields SamePose
    // checks count.
    if (a.size() != b.size()) return false;
    for (size_t t = 0; t < a.size(); ++t) {
        if (a[t].size() != b[t].size()) return false;
        for (size_t f = 0; f < a[t].size(); ++f)
            if (!a[t][f].SamePose(b[t][f])) return false;
    }
    return true;
}

// Every switch the state of a command reads, set the other way from a fresh document.
void MakeRich(DocFixture& d) {
    CQuorvane& s = d.s;
    // Two recorded steps on model 0 at frames 5 and 6, so after one undo there is an entry both to
    // undo and to redo.
    s.RecordUndo(0, 5);
    s.RecordUndo(0, 6);
    ASSERT_EQ(s.Undo(), CQuorvane::HistoryStep::kApplied);  // one entry each way; M0 selected
    // Mode 2 is the one that ticks Scale in kStates, where a fresh document ticks Move.
    s.transformMode = 2;
    d.doc.mouseMode = kMouseAnimation;
    // Hermite off unticks Spline, and aimCamera 1 ticks Direct Camera, the opposite of a fresh
    // document.
    s.hermite = 0;
    s.smoothShading = 0;
    s.aimCamera = 1;
}

class TempDir {
public:
    // The current folder is kept because opening a file moves it beside the file.
    TempDir() : cwd_(fs::current_path()) {
        char tmpl[] = "/tmp/darudu-doc-XXXXXX";
        // mkdtemp replaces the six X's with a unique name and creates the folder.
        path = mkdtemp(tmpl);
    }
    // Opening a file moves the current folder beside it.
    ~TempDir() {
        // Restored before the removal, so the process never stays inside a deleted folder.
        fs::current_path(cwd_);
        fs::remove_all(path);
    }
    std::string File(const std::string& n) const { return path + "/" + n; }
    std::string path;

private:
    fs::path cwd_;
};

std::string Bytes(const std::string& path) {
    std::string b, e;
    if (!ReadWholeFile(path, b, &e)) return "<missing>";
    return b;
}

// A project of `models` models named prefix0, prefix1, ... written to `path`.
void WriteProject(const std::string& path, int models, const std::string& prefix) {
    CQuorvane p;
    for (int m = 0; m < models; ++m) {
        CModel& mod = p.models.emplace_back();
        mod.name = prefix + std::to_string(m);
        // One 31-frame track, so an opened project ends at frame 30.
        mod.tracks.assign(1, Track(31));
        mod.tracks[0][0].key = 1;
    }
    std::string error;
    // ASSERT is allowed here because the function returns void.
    ASSERT_TRUE(WriteFileAtomically(path, ProjectBytes(p), &error)) << error;
}

std::vector<std::string> ModelNames(const CQuorvane& s) {
    std::vector<std::string> out;
    for (const CModel& m : s.models) out.push_back(m.name);
    return out;
}

// The shared example model. Opening it brings in two models named body and arm.
const std::string kCube = std::string(DARUDU_SOURCE_DIR) + "/examples/cube.mqo";

// ---------------------------------------------------------------------------------------------
// Command state

struct StateRow {
    int id;
    bool freshEnabled, freshChecked;  // a new document with models, nothing selected
    bool richEnabled, richChecked;    // selection, both stacks, every switch the other way
};

// One row per document command: enabled and ticked for a fresh fixture, then for one passed
// through MakeRich. Mouse Model is never enabled in either.
const StateRow kStates[] = {
    {kCmdFileNew, 1, 0, 1, 0},           {kCmdFileOpen, 1, 0, 1, 0},
    {kCmdFileSave, 1, 0, 1, 0},          {kCmdFileSaveAs, 1, 0, 1, 0},
    {kCmdUndo, 0, 0, 1, 0},              {kCmdRedo, 0, 0, 1, 0},
    {kCmdAddKey, 0, 0, 1, 0},            {kCmdAddAllKeys, 0, 0, 1, 0},
    {kCmdDeleteKey, 0, 0, 1, 0},         {kCmdDeleteAllKeys, 0, 0, 1, 0},
    {kCmdKeyFrames, 0, 0, 1, 0},         {kCmdDeleteFrames, 1, 0, 1, 0},
    {kCmdInsertFrames, 1, 0, 1, 0},      {kCmdCopyTrack, 0, 0, 1, 0},
    {kCmdPasteTrack, 0, 0, 1, 0},        {kCmdCopyCurrentFrame, 1, 0, 1, 0},
    {kCmdPasteCurrentFrame, 1, 0, 1, 0}, {kCmdFirstFrame, 1, 0, 1, 0},
    {kCmdLastFrame, 1, 0, 1, 0},         {kCmdNextFrame, 1, 0, 1, 0},
    {kCmdPreviousFrame, 1, 0, 1, 0},     {kCmdNextKeyFrame, 1, 0, 1, 0},
    {kCmdPreviousKeyFrame, 1, 0, 1, 0},  {kCmdPlay, 1, 0, 1, 0},
    {kCmdStop, 1, 0, 1, 0},              {kCmdSpline, 1, 1, 1, 0},
    {kCmdSmoothShading, 1, 1, 1, 0},     {kCmdBackgroundColor, 1, 0, 1, 0},
    {kCmdInitCamera, 1, 0, 1, 0},        {kCmdDirectCamera, 1, 0, 1, 1},
    {kCmdMove, 1, 1, 1, 0},              {kCmdRotate, 1, 0, 1, 0},
    {kCmdScale, 1, 0, 1, 1},             {kCmdMouseCamera, 1, 1, 1, 0},
    {kCmdMouseModel, 0, 0, 0, 0},        {kCmdMouseAnimation, 1, 0, 1, 1},
};

TEST(DocCommands, EnabledAndTickedStateOfEveryCommand) {
    DocFixture fresh, rich;
    MakeRich(rich);
    for (const StateRow& r : kStates) {
        // The same command is asked of both documents, so every difference in a row comes from
        // MakeRich alone.
        const CommandState f = fresh.doc.QueryCommand(r.id), g = rich.doc.QueryCommand(r.id);
        EXPECT_TRUE(f.handled) << r.id;
        EXPECT_EQ(f.enabled, r.freshEnabled) << r.id;
        EXPECT_EQ(f.checked, r.freshChecked) << r.id;
        EXPECT_EQ(g.enabled, r.richEnabled) << r.id;
        EXPECT_EQ(g.checked, r.richChecked) << r.id;
    }
    // The pane commands and unknown numbers are not the document's.
    for (int id : {int{kCmdAddModel}, int{kCmdAddAnimation}, 12345}) EXPECT_FALSE(fresh.doc.QueryCommand(id).handled) << id;
}

TEST(DocCommands, StatesThatDependOnOneValue) {
    DocFixture d;
    d.doc.mouseMode = kMouseModel;
    // Ticked while the document is in its mode, yet never enabled.
    EXPECT_EQ(d.doc.QueryCommand(kCmdMouseModel).checked, true) << "ticked in its mode";
    EXPECT_EQ(d.doc.QueryCommand(kCmdMouseModel).enabled, false) << "but never offered";
    // Index 1 is past the single animation, and the frame copy and paste commands turn themselves
    // off.
    d.s.currentAnimation = 1;  // past the only animation
    EXPECT_FALSE(d.doc.QueryCommand(kCmdCopyCurrentFrame).enabled);
    EXPECT_FALSE(d.doc.QueryCommand(kCmdPasteCurrentFrame).enabled);
    d.s.currentAnimation = 0;
    d.s.smoothShading = 5;  // any non-zero value from a project shows as on
    EXPECT_TRUE(d.doc.QueryCommand(kCmdSmoothShading).checked);
    // The state checks the index against the model list, not just against the no-model value.
    d.s.selectedModel = 2;  // past the list
    EXPECT_FALSE(d.doc.QueryCommand(kCmdAddKey).enabled);
}

TEST(DocCommands, DisabledCommandsAreNotCarriedOut) {
    DocFixture d;
    // Frame 7 and animation mode are set so that a disabled command that still moved the frame or
    // the mode would be caught.
    d.s.currentFrame = 7;
    d.doc.mouseMode = kMouseAnimation;
    const auto tracks = d.Tracks();
    for (const StateRow& r : kStates) {
        // Only the commands a fresh document disables.
        if (r.freshEnabled) continue;
        EXPECT_FALSE(d.doc.OnCommand(r.id)) << r.id;
    }
    EXPECT_TRUE(d.log.hints.empty());
    EXPECT_EQ(d.host.Asked(), 0u) << "no dialog opened";
    EXPECT_TRUE(SameTracks(d.Tracks(), tracks));
    EXPECT_EQ(d.s.currentFrame, 7);
    EXPECT_EQ(d.doc.mouseMode, kMouseAnimation) << "32804 did not switch to model mode";
    EXPECT_FALSE(d.doc.IsModified());
    // An unknown command number is not carried out either.
    EXPECT_FALSE(d.doc.OnCommand(12345));
}

struct EffectRow {
    int id;
    Hints hints;
    bool modified;
};

TEST(DocCommands, HintAndModifiedMarkOfEachCommand) {
    // One fresh, enriched fixture per row, so no command sees another's effect. Copies give no
    // hint, and pastes hint without marking the document modified.
    const EffectRow rows[] = {
        // Undo leaves the one entry before the document's saved (empty) history: as saved.
        {kCmdUndo, {106}, false},
        {kCmdRedo, {106}, true},
        {kCmdAddKey, {116}, true},
        {kCmdAddAllKeys, {116}, true},
        {kCmdDeleteKey, {116}, true},
        {kCmdDeleteAllKeys, {116}, true},
        {kCmdCopyTrack, {}, false},
        {kCmdPasteTrack, {116}, false},
        {kCmdCopyCurrentFrame, {}, false},
        {kCmdPasteCurrentFrame, {116}, false},
        {kCmdFirstFrame, {121}, false},
        {kCmdLastFrame, {121}, false},
        {kCmdNextFrame, {121}, false},
        {kCmdPreviousFrame, {121}, false},
        {kCmdNextKeyFrame, {121}, false},
        {kCmdPreviousKeyFrame, {121}, false},
        {kCmdPlay, {122}, false},
        {kCmdStop, {124}, false},
        {kCmdSpline, {}, false},
        {kCmdSmoothShading, {107}, false},
        {kCmdInitCamera, {106}, false},
        {kCmdDirectCamera, {125}, false},
        {kCmdMove, {111}, false},
        {kCmdRotate, {112}, false},
        {kCmdScale, {113}, false},
        {kCmdMouseCamera, {115}, false},
        {kCmdMouseAnimation, {115}, false},
    };
    for (const EffectRow& r : rows) {
        DocFixture d;
        MakeRich(d);
        EXPECT_TRUE(d.doc.OnCommand(r.id)) << r.id;
        EXPECT_EQ(d.log.hints, r.hints) << r.id;
        EXPECT_EQ(d.doc.IsModified(), r.modified) << r.id;
    }
}

TEST(DocCommands, SettingsAndModes) {
    DocFixture d;
    MakeRich(d);
    // The camera is moved first, so the reset shows as a change to (0, 0, -1500).
    d.s.camera[0].position = CVector(1, 2, 3);
    d.doc.OnCommand(kCmdSmoothShading);
    EXPECT_EQ(d.s.smoothShading, 1);
    d.doc.OnCommand(kCmdDirectCamera);
    EXPECT_EQ(d.s.aimCamera, 0);
    d.doc.OnCommand(kCmdRotate);
    // Rotate sets transform mode 1, between Move's 0 and Scale's 2.
    EXPECT_EQ(d.s.transformMode, 1);
    d.doc.OnCommand(kCmdInitCamera);
    EXPECT_EQ(d.s.camera[0].position, CVector(0, 0, -1500));
    d.doc.OnCommand(kCmdMouseAnimation);
    // Switching to animation mode keeps the selected model.
    EXPECT_EQ(d.s.selectedModel, 0) << "animation mode keeps the selection";
    d.doc.OnCommand(kCmdMouseCamera);
    EXPECT_EQ(d.doc.mouseMode, kMouseCamera);
    EXPECT_EQ(d.s.selectedModel, kNoModel) << "camera mode drops it";
}

TEST(DocCommands, SplineTogglesAndDerivesEveryModelWithoutMarkingModified) {
    DocFixture d;
    d.s.hermite = 0;
    // Both models get keys at 0, 10 and 20 with x of 0, 100 and 0.
    for (int m = 0; m < 2; ++m) {
        d.At(m, 0).position.x = 0;
        d.At(m, 10).position.x = 100;
        d.Key(m, 10);
        d.At(m, 20).position.x = 0;
        d.Key(m, 20);
    }
    // Spline turns hermite on and derives at once; no frame step is needed.
    d.doc.OnCommand(kCmdSpline);
    EXPECT_EQ(d.s.hermite, 1);
    // Hermite through 0, 100, 0 overshoots nothing at 5 but differs from the linear 50.
    for (int m = 0; m < 2; ++m) {
        // Midway between keys at 0 and 10, the linear value would be 50. The spline gives another
        // value on both models.
        EXPECT_NE(d.At(m, 5).position.x, 50.0f) << m;
        EXPECT_EQ(d.At(m, 30).position.x, 0.0f) << "after the last key the pose holds";
    }
    d.doc.OnCommand(kCmdSpline);
    EXPECT_EQ(d.s.hermite, 0);
    // Back to linear, frame 5 is exactly half of 0 and 100, that is 50.
    EXPECT_FLOAT_EQ(d.At(1, 5).position.x, 50.0f);
    // Both toggles re-derived the tracks, but neither marks the document modified.
    EXPECT_FALSE(d.doc.IsModified());
}

// ---------------------------------------------------------------------------------------------
// Dialog commands

TEST(DocCommands, KeyFrameDialogOpensAtTheCurrentFrameAndAppliesTheChoice) {
    // Choice 0 adds a key on the selected model, 1 on every model, 2 deletes on the selected
    // model, and 3 deletes on every model, as the expected keys show.
    struct Row {
        int choice;
        bool keyOnM0, keyOnM1;
    } rows[] = {{0, true, false}, {1, true, true}, {2, false, true}, {3, false, false}};
    for (const Row& r : rows) {
        DocFixture d;
        d.s.selectedModel = 0;
        // Keys at 20 on both models, so the delete choices have something to remove.
        d.Key(0, 20);
        d.Key(1, 20);
        // Frame 12 is neither 20 nor 30, so the prefilled frame is clearly the current one.
        d.s.currentFrame = 12;
        // Add choices work on frame 30, delete choices on the keys at 20.
        const int frame = r.choice < 2 ? 30 : 20;
        d.host.dialogs.push_back(std::array<int, 2>{frame, r.choice});
        ASSERT_TRUE(d.doc.OnCommand(kCmdKeyFrames));
        ASSERT_EQ(d.host.opened.size(), 1u);
        EXPECT_EQ(d.host.opened[0], (std::array<int, 2>{12, 0})) << "prefilled: current frame, first choice";
        EXPECT_EQ(d.At(0, frame).key == 1, r.keyOnM0) << r.choice;
        EXPECT_EQ(d.At(1, frame).key == 1, r.keyOnM1) << r.choice;
        EXPECT_EQ(d.log.hints, Hints{116});
        EXPECT_TRUE(d.doc.IsModified());
    }
}

TEST(DocCommands, FrameDialogsOnOkRefusalAndCancel) {
    // Each row gives a dialog answer, the last frame expected afterwards, the hints expected, and
    // whether the range message is shown.
    struct Row {
        int id;
        std::optional<std::array<int, 2>> answer;
        int lastFrame;  // afterwards
        Hints hints;
        bool message;
    } rows[] = {
        {kCmdDeleteFrames, std::array<int, 2>{10, 19}, 50, {118}, false},
        {kCmdDeleteFrames, std::array<int, 2>{0, 60}, 60, {}, true},  // every frame
        {kCmdDeleteFrames, std::array<int, 2>{20, 10}, 60, {}, true},
        {kCmdDeleteFrames, std::nullopt, 60, {}, false},
        {kCmdInsertFrames, std::array<int, 2>{60, 5}, 65, {118}, false},
        {kCmdInsertFrames, std::array<int, 2>{61, 5}, 60, {}, true},
        {kCmdInsertFrames, std::array<int, 2>{3, -1}, 60, {}, true},
        {kCmdInsertFrames, std::nullopt, 60, {}, false},
    };
    for (const Row& r : rows) {
        DocFixture d;
        // Frame 4 sits inside every range used, and an applied change must move it to 0.
        d.s.currentFrame = 4;
        d.host.dialogs.push_back(r.answer);
        ASSERT_TRUE(d.doc.OnCommand(r.id));
        const std::string what = std::to_string(r.id) + (r.answer ? " " + std::to_string((*r.answer)[0]) : " cancel");
        EXPECT_EQ(d.host.opened[0], (r.id == kCmdDeleteFrames ? std::array<int, 2>{4, 4} : std::array<int, 2>{4, 1}))
            << "prefilled with the current frame (and a count of 1)";
        EXPECT_EQ(d.s.lastFrame, r.lastFrame) << what;
        EXPECT_EQ(d.log.hints, r.hints) << what;
        // The document counts as modified exactly when the change was applied and hinted.
        EXPECT_EQ(d.doc.IsModified(), !r.hints.empty()) << what;
        ASSERT_EQ(d.host.messages.size(), r.message ? 1u : 0u) << what;
        if (r.message) EXPECT_EQ(d.host.messages[0].second, "フレーム番号が範囲外です！") << "shown as it stands";
        EXPECT_EQ(d.s.currentFrame, r.hints.empty() ? 4 : 0) << what;
    }
}

TEST(DocCommands, BackgroundColourOnOkAndCancel) {
    DocFixture d;
    const uint32_t start = d.s.backgroundColor;
    // No colour is queued, so the chooser cancels and nothing changes.
    d.doc.OnCommand(kCmdBackgroundColor);  // cancelled
    EXPECT_EQ(d.s.backgroundColor, start);
    EXPECT_TRUE(d.log.hints.empty());
    EXPECT_FALSE(d.doc.IsModified());
    d.host.colors.push_back(RGBColor(1, 2, 3));
    d.doc.OnCommand(kCmdBackgroundColor);
    // Both choosers opened with the starting colour, because the cancel left it unchanged.
    EXPECT_EQ(d.host.colorStarts, (std::vector<uint32_t>{start, start}));
    EXPECT_EQ(d.s.backgroundColor, RGBColor(1, 2, 3));
    EXPECT_EQ(d.log.hints, Hints{107});
    EXPECT_TRUE(d.doc.IsModified());
}

// ---------------------------------------------------------------------------------------------
// Frame and key stepping

TEST(DocStepping, FrameStepsWrapAroundAndDerive) {
    struct Row {
        int id, from, to;
    } rows[] = {
        {kCmdNextFrame, 60, 0},  {kCmdNextFrame, 5, 6},   {kCmdPreviousFrame, 0, 60},
        {kCmdPreviousFrame, 5, 4}, {kCmdFirstFrame, 30, 0}, {kCmdLastFrame, 3, 60},
    };
    for (const Row& r : rows) {
        DocFixture d;
        d.s.hermite = 0;
        d.s.currentFrame = r.from;
        // A stale value on model 1 that only a derive replaces.
        d.At(1, 30).position.x = -1;  // stale in-between record
        d.doc.OnCommand(r.id);
        EXPECT_EQ(d.s.currentFrame, r.to) << r.id << " from " << r.from;
        // The key at 0 is model 1's only key and has x = 1000, so the derive holds 1000 at frame
        // 30 whatever the step.
        EXPECT_EQ(d.At(1, 30).position.x, 1000.0f) << "derived from the key at 0";
        EXPECT_EQ(d.log.hints, Hints{121});
    }
}

TEST(DocStepping, KeyStepsGoRoundTheSelectedModelsKeys) {
    struct Row {
        // The keys listed in a row are the only keys on model 0 during that row.
        std::vector<int> keys;  // on M0; frame 0 is a key only when listed
        int id, from, to;
    } rows[] = {
        {{0, 10, 20}, kCmdNextKeyFrame, 15, 20},
        {{0, 10, 20}, kCmdNextKeyFrame, 20, 0},
        {{0, 10, 20}, kCmdNextKeyFrame, 0, 10},
        {{0, 10, 20}, kCmdPreviousKeyFrame, 15, 10},
        {{0, 10, 20}, kCmdPreviousKeyFrame, 0, 20},
        {{0}, kCmdNextKeyFrame, 0, 0},  // once round and back
        {{0}, kCmdPreviousKeyFrame, 30, 0},
        {{60}, kCmdNextKeyFrame, 59, 60},
        {{}, kCmdNextKeyFrame, 7, 7},  // no key anywhere: it stays
        {{}, kCmdPreviousKeyFrame, 7, 7},
    };
    for (const Row& r : rows) {
        DocFixture d;
        // The fixture's key at 0 is cleared, so each row's list alone decides.
        d.At(0, 0).key = 0;
        for (int k : r.keys) d.Key(0, k);
        // If model 1's key at 5 counted, Next from 0 in the first rows would stop at 5 instead of
        // 10.
        d.Key(1, 5);  // another model's keys do not count
        d.s.selectedModel = 0;
        d.s.currentFrame = r.from;
        d.doc.OnCommand(r.id);
        EXPECT_EQ(d.s.currentFrame, r.to) << r.id << " from " << r.from << " with " << r.keys.size() << " keys";
        EXPECT_EQ(d.log.hints, Hints{121});
    }
}

TEST(DocStepping, KeyStepsWithoutSelectionOnlyDeriveAndHint) {
    DocFixture d;
    // With no model selected, the frame stays at 3 and only the derive and the hint happen.
    d.s.hermite = 0;
    d.Key(0, 10);
    d.s.currentFrame = 3;
    d.At(0, 30).position.x = -1;
    d.doc.OnCommand(kCmdNextKeyFrame);
    EXPECT_EQ(d.s.currentFrame, 3);
    // Model 0's keys are at 0 with x = 0 and at 10 with x = 10. Frame 30 comes after the last key,
    // so it holds 10.
    EXPECT_EQ(d.At(0, 30).position.x, 10.0f);
    EXPECT_EQ(d.log.hints, Hints{121});
}

// ---------------------------------------------------------------------------------------------
// Views

TEST(DocViews, EveryRegisteredViewReceivesEveryHint) {
    DocFixture d;
    HintLog second, removed;
    d.doc.AddView(&second);
    d.doc.AddView(&removed);
    // A second AddView of the same view is ignored, so it hears each hint only once.
    d.doc.AddView(&second);  // once only
    d.doc.RemoveView(&removed);
    d.doc.OnCommand(kCmdPlay);
    // The sending view is left out of its own broadcast.
    d.doc.UpdateAllViews(kHintSelection, &second);  // not back to the view that sent it
    // The log hears the play hint and then the selection hint, so kHintSelection is 115.
    EXPECT_EQ(d.log.hints, (Hints{122, 115}));
    EXPECT_EQ(second.hints, (Hints{122}));
    EXPECT_TRUE(removed.hints.empty());

    // A view that takes another one off while reacting: the other no longer hears this hint.
    struct Remover : CView {
        // A view that takes another off the list from inside its own update.
        CMotionDoc* doc;
        CView* victim;
        void OnUpdate(CView*, int) override { doc->RemoveView(victim); }
    } remover;
    remover.doc = &d.doc;
    remover.victim = &second;
    // Re-added so that the remover comes before second in the list. Removing second while the stop
    // hint is still being sent means second never hears it.
    d.doc.RemoveView(&second);
    d.doc.AddView(&remover);
    d.doc.AddView(&second);
    d.doc.OnCommand(kCmdStop);
    EXPECT_EQ(second.hints, (Hints{122}));
}

// ---------------------------------------------------------------------------------------------
// New

TEST(DocNew, NewResetsTheSceneButKeepsTheFrameRate) {
    DocFixture d;
    d.s.framesPerSecond = 24;
    d.s.lastFrame = d.s.previousLastFrame = 100;
    d.s.currentFrame = 40;
    d.s.playing = 1;
    // The document has a path, which New must clear.
    d.doc.SetPathName("/x/a.trm", false);
    ASSERT_TRUE(d.doc.OnCommand(kCmdFileNew));
    // Nothing was modified, so New asks no question.
    EXPECT_TRUE(d.host.questions.empty()) << "nothing to save";
    // The rate survives New, while the length, frame and playback go back to their defaults.
    EXPECT_EQ(d.s.framesPerSecond, 24.0f);
    EXPECT_EQ(d.s.lastFrame, 60);
    EXPECT_EQ(d.s.previousLastFrame, 60);
    EXPECT_EQ(d.s.currentFrame, 0);
    EXPECT_EQ(d.s.playing, 0);
    EXPECT_TRUE(d.s.models.empty());
    EXPECT_EQ(d.s.animationNames, std::vector<std::string>{"Animation_0"});
    EXPECT_EQ(d.doc.GetPathName(), "");
    EXPECT_EQ(d.doc.GetTitle(), "Untitled");
    EXPECT_EQ(d.log.hints, Hints{101});
}

TEST(DocNew, AModifiedDocumentIsOfferedForSavingFirst) {
    DocFixture d;
    d.doc.SetTitle("work");
    d.doc.SetModifiedFlag();
    // No answer is queued, so the save question cancels and New does nothing.
    d.doc.OnCommand(kCmdFileNew);  // no answer queued: Cancel
    ASSERT_EQ(d.host.questions.size(), 1u);
    // The question is built from the document's title.
    EXPECT_EQ(d.host.questions[0], (std::pair<int, std::string>{kMsgAskToSave, "Save changes to work?"}));
    EXPECT_EQ(d.s.models.size(), 2u) << "cancel keeps everything";
    EXPECT_TRUE(d.doc.IsModified());
    // No discards the changes, and New goes ahead.
    d.host.answers.push_back(Answer::kNo);
    d.doc.OnCommand(kCmdFileNew);
    EXPECT_TRUE(d.s.models.empty());
    EXPECT_FALSE(d.doc.IsModified());
}

// ---------------------------------------------------------------------------------------------
// Open

TEST(DocOpen, ProjectsByExtensionInAnyCase) {
    TempDir dir;
    // An upper-case extension is still taken as a project.
    WriteProject(dir.File("A.TRM"), 3, "a");
    DocFixture d;
    // The selection from before the open must be cleared.
    d.s.selectedModel = 1;
    ASSERT_TRUE(d.doc.OnOpenDocument(dir.File("A.TRM")));
    EXPECT_EQ(ModelNames(d.s), (std::vector<std::string>{"a0", "a1", "a2"}));
    EXPECT_EQ(d.doc.GetPathName(), dir.File("A.TRM"));
    EXPECT_EQ(d.doc.GetTitle(), dir.File("A.TRM")) << "the title is the full path";
    EXPECT_EQ(d.host.recent, std::vector<std::string>{dir.File("A.TRM")});
    EXPECT_FALSE(d.doc.IsModified());
    // The project's tracks have 31 frames, so the last frame becomes 30.
    EXPECT_EQ(d.s.lastFrame, 30);
    EXPECT_EQ(d.s.selectedModel, kNoModel);
    EXPECT_EQ(d.log.hints, Hints{102});
}

TEST(DocOpen, AProjectThatCannotBeReadChangesNothing) {
    TempDir dir;
    std::string error;
    // A file with the project extension whose content is not a project.
    ASSERT_TRUE(WriteFileAtomically(dir.File("junk.trm"), "not a project", &error));
    DocFixture d;
    d.s.currentFrame = 9;
    d.doc.SetPathName("/x/keep.trm", false);
    EXPECT_FALSE(d.doc.OnOpenDocument(dir.File("junk.trm")));
    ASSERT_EQ(d.host.fileErrors.size(), 1u);
    EXPECT_EQ(d.host.fileErrors[0].first, kMsgFailedToOpen);
    EXPECT_EQ(ModelNames(d.s), (std::vector<std::string>{"M0", "M1"}));
    // The failed open stops before any later step, so the current frame is not reset.
    EXPECT_EQ(d.s.currentFrame, 9) << "no steps after the open";
    EXPECT_EQ(d.doc.GetPathName(), "/x/keep.trm");
    // No view is told anything, since the scene did not change.
    EXPECT_TRUE(d.log.hints.empty());
}

TEST(DocOpen, AModelFileIsMergedUnderTheDocumentsName) {
    TempDir dir;
    WriteProject(dir.File("a.trm"), 1, "a");
    // Starts with no models, so the project alone decides the first list.
    DocFixture d(0);
    ASSERT_TRUE(d.doc.OnOpenDocument(dir.File("a.trm")));
    d.s.currentAnimation = 0;
    // Selection and animation are set after the project opens, so the merge's own reset shows.
    d.s.selectedModel = 0;
    ASSERT_TRUE(d.doc.OnOpenDocument(kCube));
    // The model file is appended after the project's model.
    EXPECT_EQ(ModelNames(d.s), (std::vector<std::string>{"a0", "body", "arm"}));
    // The document keeps the project's path and title, so a save still goes to the project.
    EXPECT_EQ(d.doc.GetPathName(), dir.File("a.trm"));
    EXPECT_EQ(d.doc.GetTitle(), dir.File("a.trm"));
    // The merged models are not yet saved.
    EXPECT_TRUE(d.doc.IsModified());
    EXPECT_EQ(d.s.selectedModel, kNoModel);
    EXPECT_EQ(d.log.hints, (Hints{102, 102}));
}

// Another modeller's file is merged as a whole, as a Metasequoia file is, or refused whole with
// the reason: then nothing changes, not even the frame, the history or the document's name.
TEST(DocOpen, AnotherModellersFileIsMergedOrRefusedWhole) {
    TempDir dir;
    std::string error;
    // A single named triangle, which gives one model named lid.
    ASSERT_TRUE(WriteFileAtomically(dir.File("part.obj"), "o lid\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", &error));
    // Only a point and no face: the file is refused whole.
    ASSERT_TRUE(WriteFileAtomically(dir.File("points.obj"), "v 0 0 0\np 1\n", &error));
    WriteProject(dir.File("a.trm"), 1, "a");
    DocFixture d(0);
    ASSERT_TRUE(d.doc.OnOpenDocument(dir.File("a.trm")));
    d.s.currentFrame = 9;
    // A history entry, to prove that the refused file leaves the undo stack alone.
    d.s.RecordUndo(0, 3);
    d.s.selectedModel = 0;

    EXPECT_FALSE(d.doc.OnOpenDocument(dir.File("points.obj")));
    ASSERT_EQ(d.host.fileErrors.size(), 1u);
    EXPECT_EQ(d.host.fileErrors[0].first, kMsgFailedToOpen);
    EXPECT_EQ(ModelNames(d.s), std::vector<std::string>{"a0"});
    EXPECT_EQ(d.s.currentFrame, 9);
    EXPECT_TRUE(d.s.CanUndo());
    EXPECT_EQ(d.s.selectedModel, 0);
    EXPECT_FALSE(d.doc.IsModified());
    // Only the project's own open was hinted; the refused file sent none.
    EXPECT_EQ(d.log.hints, Hints{102}) << "only the project's open";

    ASSERT_TRUE(d.doc.OnOpenDocument(dir.File("part.obj")));
    EXPECT_EQ(ModelNames(d.s), (std::vector<std::string>{"a0", "lid"}));
    EXPECT_EQ(d.doc.GetPathName(), dir.File("a.trm"));
    EXPECT_TRUE(d.doc.IsModified());
    EXPECT_EQ(d.s.selectedModel, kNoModel);
    EXPECT_EQ(d.log.hints, (Hints{102, 102}));
    // The settings the program passes on: a tenth of the default size, no smoothing.
    d.doc.foreignImport = {0.0f, 10.0f};
    ASSERT_TRUE(d.doc.OnOpenDocument(dir.File("part.obj")));
    ASSERT_EQ(d.s.models.size(), 3u);
    EXPECT_EQ(d.s.models[2].smoothAngle, 0.0f);
    // A vertex at x = 1 comes in at 10 with the factor of 10, where the first import at the
    // default factor gave 100.
    EXPECT_EQ(d.s.models[2].vertices[1], CVector(10, 0, 0));
    EXPECT_EQ(d.s.models[1].vertices[1], CVector(100, 0, 0));
}

TEST(DocOpen, AnyOtherFileReadsNothingButResetsTheFrame) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(dir.File("notes.txt"), "x", &error));
    DocFixture d;
    d.s.currentFrame = 9;
    d.s.RecordUndo(0, 3);
    // Any other file counts as opened, yet the models stay as they were.
    EXPECT_TRUE(d.doc.OnOpenDocument(dir.File("notes.txt")));
    EXPECT_EQ(d.s.models.size(), 2u);
    // The frame is reset and the history cleared even though nothing was read.
    EXPECT_EQ(d.s.currentFrame, 0);
    EXPECT_FALSE(d.s.CanUndo());
    EXPECT_EQ(d.host.fileErrors.size(), 1u) << "told why nothing was read";
    EXPECT_EQ(d.log.hints, Hints{102});
}

// The Open command asks before a project replaces a modified document.
TEST(DocOpen, OpenCommandOffersToSaveAModifiedDocument) {
    struct Row {
        // Each row sets the modified flag, the save answer, whether the save chooser answers, and
        // what should happen.
        const char* what;
        bool modified, titled;  // titled: the document already has a project path
        std::vector<Answer> answers;
        bool chooseSaveFile;       // the project chooser of an untitled document answers
        bool opened;               // B ends up open
        bool savedFirst;           // the old document was written before
    } rows[] = {
        {"not modified", false, true, {}, false, true, false},
        {"cancel", true, true, {Answer::kCancel}, false, false, false},
        {"no", true, true, {Answer::kNo}, false, true, false},
        {"yes", true, true, {Answer::kYes}, false, true, true},
        {"yes, untitled", true, false, {Answer::kYes}, true, true, true},
        {"yes, untitled, chooser cancelled", true, false, {Answer::kYes}, false, false, false},
    };
    for (const Row& r : rows) {
        // A fresh folder and fixture per row, so no row's saved files reach another.
        TempDir dir;
        WriteProject(dir.File("a.trm"), 1, "a");
        WriteProject(dir.File("b.trm"), 2, "b");
        const std::string aBefore = Bytes(dir.File("a.trm"));
        DocFixture d(0);
        if (r.titled) ASSERT_TRUE(d.doc.OnOpenDocument(dir.File("a.trm")));
        d.log.hints.clear();
        // The change that the save question is about. It shows in the saved file or survives a
        // cancel.
        d.s.framesPerSecond = 12;  // the unsaved change
        d.doc.SetModifiedFlag(r.modified);
        d.host.answers.assign(r.answers.begin(), r.answers.end());
        // The open chooser runs first and takes b.trm. For an untitled document, c.trm then
        // answers the save chooser that Yes opens.
        d.host.files.push_back(FileChoice{dir.File("b.trm"), 1});
        if (r.chooseSaveFile) d.host.files.push_back(FileChoice{dir.File("c.trm"), 1});

        ASSERT_TRUE(d.doc.OnCommand(kCmdFileOpen)) << r.what;
        // The question comes only for a modified document, and after the file is chosen.
        EXPECT_EQ(d.host.questions.size(), r.modified ? 1u : 0u) << r.what;
        EXPECT_EQ(d.host.fileRequests[0].filterId, kFilterOpen);
        // The chooser starts beside the document's file, or beside the program for one without.
        EXPECT_EQ(d.host.fileRequests[0].folder, r.titled ? dir.path : "/nonexistent-program-folder/") << r.what;
        EXPECT_EQ(d.host.fileRequests[0].proposedName, "") << "an open proposes no name";
        if (r.opened) {
            EXPECT_EQ(ModelNames(d.s), (std::vector<std::string>{"b0", "b1"})) << r.what;
            EXPECT_EQ(d.doc.GetPathName(), dir.File("b.trm")) << r.what;
            EXPECT_FALSE(d.doc.IsModified()) << r.what;
            EXPECT_EQ(d.log.hints, Hints{102}) << r.what;
        } else {
            EXPECT_EQ(d.s.framesPerSecond, 12.0f) << r.what << ": everything as it was";
            EXPECT_EQ(d.doc.GetPathName(), r.titled ? dir.File("a.trm") : "") << r.what;
            EXPECT_TRUE(d.doc.IsModified()) << r.what;
            EXPECT_TRUE(d.log.hints.empty()) << r.what;
        }
        const std::string savedTo = r.titled ? dir.File("a.trm") : dir.File("c.trm");
        // A read-back proves the earlier document was saved with the unsaved change before B
        // replaced it.
        if (r.savedFirst) {
            CQuorvane back;
            std::string error;
            ASSERT_TRUE(ReadProjectBytes(back, Bytes(savedTo), &error)) << r.what;
            EXPECT_EQ(back.framesPerSecond, 12.0f) << r.what << ": the unsaved change was saved";
        } else {
            // Without a save, a.trm keeps its bytes and no c.trm appears.
            EXPECT_EQ(Bytes(dir.File("a.trm")), aBefore) << r.what;
            EXPECT_FALSE(fs::exists(dir.File("c.trm"))) << r.what;
        }
    }
}

TEST(DocOpen, OpenCommandMergesAModelWithoutAsking) {
    DocFixture d;
    d.doc.SetModifiedFlag();
    d.host.files.push_back(FileChoice{kCube, 1});
    d.doc.OnCommand(kCmdFileOpen);
    EXPECT_TRUE(d.host.questions.empty()) << "a merge loses nothing";
    // The two cube models are appended to the two already there.
    EXPECT_EQ(d.s.models.size(), 4u);
}

TEST(DocOpen, OpenCommandCancelledDoesNothing) {
    DocFixture d;
    d.doc.SetModifiedFlag();
    // Nothing is queued, so the chooser cancels. The question would only come after a chosen file,
    // so nothing is asked.
    d.doc.OnCommand(kCmdFileOpen);
    EXPECT_TRUE(d.host.questions.empty());
    EXPECT_TRUE(d.log.hints.empty());
}

TEST(DocOpen, SavingFirstThatFailsKeepsTheDocument) {
    TempDir dir;
    WriteProject(dir.File("b.trm"), 2, "b");
    DocFixture d;
    // A path in a folder that does not exist, so the save before the open fails.
    d.doc.SetPathName(dir.File("gone/a.trm"), false);
    d.doc.SetModifiedFlag();
    d.host.answers.push_back(Answer::kYes);
    d.host.files.push_back(FileChoice{dir.File("b.trm"), 1});
    d.doc.OnCommand(kCmdFileOpen);
    EXPECT_EQ(d.host.fileErrors.size(), 1u);
    // The failed save keeps the document, and B is not opened.
    EXPECT_EQ(ModelNames(d.s), (std::vector<std::string>{"M0", "M1"}));
    EXPECT_TRUE(d.doc.IsModified());
}

TEST(DocOpen, TheRecentFileListAsksAndNamesTheDocumentAfterAnyFile) {
    DocFixture d;
    d.doc.SetModifiedFlag();
    // Unlike the Open command, the recent file path asks even for a model file. No answer is
    // queued, so it cancels.
    EXPECT_FALSE(d.doc.OpenDocumentFile(kCube)) << "cancelled at the question";
    EXPECT_EQ(d.host.questions.size(), 1u);
    d.host.answers.push_back(Answer::kNo);
    ASSERT_TRUE(d.doc.OpenDocumentFile(kCube));
    EXPECT_EQ(d.doc.GetPathName(), kCube);
    // Here the title is the file name alone, where OnOpenDocument uses the full path.
    EXPECT_EQ(d.doc.GetTitle(), "cube.mqo");
    // A document named after a model file is saved through Save As, never over the model.
    d.doc.OnCommand(kCmdFileSave);
    ASSERT_EQ(d.host.fileRequests.size(), 1u);
    EXPECT_EQ(d.host.fileRequests[0].filterId, kFilterSaveAs);
    EXPECT_TRUE(d.host.fileRequests[0].save);
}

// ---------------------------------------------------------------------------------------------
// Save

TEST(DocSave, SaveWritesAProjectPathInPlace) {
    TempDir dir;
    DocFixture d;
    // An upper-case project extension is saved in place with no chooser.
    d.doc.SetPathName(dir.File("x.TRM"), false);
    d.doc.SetModifiedFlag();
    ASSERT_TRUE(d.doc.OnCommand(kCmdFileSave));
    EXPECT_TRUE(d.host.fileRequests.empty());
    EXPECT_FALSE(d.doc.IsModified());
    EXPECT_EQ(d.host.recent, std::vector<std::string>{dir.File("x.TRM")});
    CQuorvane back;
    std::string error;
    ASSERT_TRUE(ReadProjectBytes(back, Bytes(dir.File("x.TRM")), &error)) << error;
    EXPECT_EQ(ModelNames(back), (std::vector<std::string>{"M0", "M1"}));
}

TEST(DocSave, SaveAsByTypeIndex) {
    TempDir dir;
    DocFixture d;
    // No file is queued, so this first Save As is cancelled and only the request is checked.
    d.doc.OnCommand(kCmdFileSaveAs);  // cancelled
    EXPECT_FALSE(d.doc.IsModified());
    ASSERT_EQ(d.host.fileRequests.size(), 1u);
    EXPECT_EQ(d.host.fileRequests[0].filterId, kFilterSaveAs);
    EXPECT_EQ(d.host.fileRequests[0].defaultExtension, "trm");

    d.doc.SetModifiedFlag();
    // The project type index writes a project and takes its path and title.
    d.host.files.push_back(FileChoice{dir.File("p.trm"), kSaveTypeProject});
    d.doc.OnCommand(kCmdFileSaveAs);
    EXPECT_TRUE(fs::exists(dir.File("p.trm")));
    EXPECT_FALSE(d.doc.IsModified());
    EXPECT_EQ(d.doc.GetPathName(), dir.File("p.trm"));
    EXPECT_EQ(d.doc.GetTitle(), "p.trm");

    // An export type goes to the format's writer after the options dialog, with the frames
    // derived first; the document counts as modified after any export attempt and keeps its
    // project path.
    d.s.hermite = 0;
    // A stale record that the export must derive before writing.
    d.At(0, 30).position.x = -1;
    d.doc.SetModifiedFlag(false);
    // Index 5 is the x type, so the options dialog opens with the x title.
    d.host.files.push_back(FileChoice{dir.File("p.x"), 5});
    d.doc.OnCommand(kCmdFileSaveAs);
    EXPECT_EQ(d.host.exportDialogs, std::vector<std::string>{"Export to X Format"});
    EXPECT_TRUE(fs::exists(dir.File("p.x")));
    // Model 0's only key is at frame 0 with x = 0, so the derived frame 30 holds 0.
    EXPECT_EQ(d.s.models[0].tracks[0][30].position.x, 0.0f);
    EXPECT_TRUE(d.doc.IsModified());
    EXPECT_EQ(d.doc.GetPathName(), dir.File("p.trm"));
}

TEST(DocSave, SaveOfAnUntitledDocumentGoesThroughSaveAs) {
    TempDir dir;
    DocFixture d;
    d.doc.SetModifiedFlag();
    d.host.files.push_back(FileChoice{dir.File("n.trm"), kSaveTypeProject});
    d.doc.OnCommand(kCmdFileSave);
    // Save on an untitled document runs the Save As chooser and writes the chosen project.
    EXPECT_TRUE(fs::exists(dir.File("n.trm")));
    EXPECT_EQ(d.doc.GetPathName(), dir.File("n.trm"));
    // Save marks the document modified whenever it had to go through Save As.
    EXPECT_TRUE(d.doc.IsModified());
    d.doc.OnCommand(kCmdFileSave);
    EXPECT_FALSE(d.doc.IsModified()) << "the second save goes to the path directly";
}

TEST(DocSave, AFailedSaveKeepsTheOldFileAndTheModifiedMark) {
    TempDir dir;
    // A project with no models, so its bytes are small and easy to compare.
    WriteProject(dir.File("old.trm"), 0, "");
    const std::string before = Bytes(dir.File("old.trm"));
    DocFixture d;  // two models with 61 frames: far more than the old file
    d.doc.SetPathName(dir.File("old.trm"), false);
    d.doc.SetModifiedFlag();

    // The file system refuses to let any file grow beyond 512 bytes: the save fails partway
    // through the temporary file.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored, so a write over the limit fails with an error instead of ending the
    // process.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // 512 bytes is far below two 61-frame tracks, so the temporary file cannot be completed.
    small.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = d.doc.OnCommand(kCmdFileSave);
    // Limit and handler are restored before any assertion, so a failure cannot leave the limit in
    // force.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    // OnCommand reports that the command ran; the failure reaches the host only as a file error.
    EXPECT_TRUE(ok) << "the command ran";
    ASSERT_EQ(d.host.fileErrors.size(), 1u);
    EXPECT_EQ(d.host.fileErrors[0].first, kMsgFailedToSave);
    EXPECT_TRUE(d.doc.IsModified());
    EXPECT_EQ(Bytes(dir.File("old.trm")), before);
    // Counts every entry in the folder. Only old.trm may remain.
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.path)) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1u) << "no temporary file left behind";

    // A missing folder is the second way a save fails, and it must also keep the modified mark.
    d.doc.SetPathName(dir.File("missing/folder.trm"), false);
    d.doc.OnCommand(kCmdFileSave);
    EXPECT_EQ(d.host.fileErrors.size(), 2u);
    EXPECT_TRUE(d.doc.IsModified());
}

// ---------------------------------------------------------------------------------------------
// Timeline pane

TEST(TimelinePane, ValueBoxesByModeAndSelection) {
    struct Row {
        int mode;
        bool selected;
        CVector position, rotation, scale;  // M0's record at frame 5 afterwards
        CVector cameraPosition, cameraRotation;
        bool showAgain;
    } rows[] = {
        {0, true, {1, 2, 3}, {0, 0, 0}, {1, 1, 1}, {0, 0, -1500}, {20, 10, 0}, false},
        {1, true, {5, 0, 0}, {1, 2, 3}, {1, 1, 1}, {0, 0, -1500}, {20, 10, 0}, true},
        {2, true, {5, 0, 0}, {0, 0, 0}, {1, 2, 3}, {0, 0, -1500}, {20, 10, 0}, false},
        {0, false, {5, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 2, -1497}, {20, 10, 0}, false},
        {1, false, {5, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, -1500}, {21, 12, 3}, true},
        {2, false, {5, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, -1500}, {20, 10, 0}, false},
    };
    for (const Row& r : rows) {
        DocFixture d;
        CTimelineLogic timeline(d.doc);
        d.s.transformMode = r.mode;
        d.s.selectedModel = r.selected ? 0 : kNoModel;
        d.s.currentFrame = 5;
        // True only in mode 1, the one whose rows expect the boxes to be shown again.
        EXPECT_EQ(timeline.CommitValues(CVector(1, 2, 3)), r.showAgain);
        // Frame 5 of model 0 starts at x = 5, which is why the unchanged positions read (5, 0, 0).
        const CAnimation& rec = d.At(0, 5);
        const std::string what = "mode " + std::to_string(r.mode) + (r.selected ? " selected" : " none");
        EXPECT_EQ(rec.position, r.position) << what;
        EXPECT_EQ(rec.rotation, r.rotation) << what;
        EXPECT_EQ(rec.scale, r.scale) << what;
        // A typed value never makes a key.
        EXPECT_EQ(rec.key, 0) << what;
        EXPECT_EQ(d.s.camera[0].position, r.cameraPosition) << what;
        EXPECT_EQ(d.s.camera[0].rotation, r.cameraRotation) << what;
        // Only an edit of a selected model records frame 5 for undo.
        EXPECT_EQ(d.s.undoFrames, r.selected ? std::vector<int>{5} : std::vector<int>{}) << what;
        EXPECT_TRUE(d.log.hints.empty()) << what;
        // A typed value neither hints nor marks the document modified.
        EXPECT_FALSE(d.doc.IsModified()) << what;
    }
}

TEST(TimelinePane, LastFrameCommits) {
    struct Row {
        int models, value;
        int lastFrame;  // afterwards
        bool applied;
    } rows[] = {
        {2, 100, 100, true}, {2, 20, 20, true}, {2, 0, 0, true}, {2, -1, 60, false}, {0, 100, 60, true},
    };
    for (const Row& r : rows) {
        DocFixture d(r.models);
        CTimelineLogic timeline(d.doc);
        d.s.currentFrame = 40;
        // A key entry in the history, to show that an applied length is recorded on top of it.
        if (r.models) d.s.RecordUndo(0, 3);
        EXPECT_EQ(timeline.CommitLastFrame(r.value), r.applied) << r.value;
        EXPECT_EQ(d.s.lastFrame, r.lastFrame) << r.models << " models, " << r.value;
        EXPECT_EQ(d.log.hints, Hints{108});
        EXPECT_TRUE(d.doc.IsModified()) << "also when refused";
        // Every track is resized to the new length plus one frame.
        for (const CModel& m : d.s.models) EXPECT_EQ(m.tracks[0].size(), static_cast<size_t>(r.lastFrame) + 1);
        // Hint 108 makes the timeline apply the length it finds, so even a refused value ends
        // at frame 0; an applied one is a step of the history on top of the key entry.
        EXPECT_EQ(d.s.currentFrame, 0);
        EXPECT_TRUE(d.s.CanUndo());
        if (r.applied) EXPECT_EQ(d.s.UndoLabels().front(), kStepLastFrame);
    }
    DocFixture d;
    CTimelineLogic timeline(d.doc);
    // Lengthens 61 frames to 101.
    timeline.CommitLastFrame(100);
    const CAnimation& fresh = d.At(1, 80);
    // Model 1's frame 60 keeps x = 1000 + 60.
    EXPECT_EQ(d.At(1, 60).position.x, 1060.0f) << "old frames stay";
    // New frames get a rest pose: zero position, unit scale, and no key.
    EXPECT_EQ(fresh.position, CVector());
    EXPECT_EQ(fresh.scale, CVector(1, 1, 1));
    EXPECT_EQ(fresh.key, 0);
}

TEST(TimelinePane, CurrentFrameBoxAndFrameRate) {
    DocFixture d;
    CTimelineLogic timeline(d.doc);
    // Typed frames are clamped to the range: 75 becomes 60 and -4 becomes 0. Any typed frame stops
    // playback.
    for (auto [typed, frame] : {std::pair{30, 30}, {75, 60}, {-4, 0}}) {
        d.s.playing = 1;
        timeline.CommitCurrentFrame(typed);
        EXPECT_EQ(d.s.currentFrame, frame) << typed;
        EXPECT_EQ(d.s.playing, 0);
    }
    // Moving the frame is no edit.
    EXPECT_FALSE(d.doc.IsModified());
    // Zero, negative and NaN rates fall back to 30.
    for (auto [typed, rate] : {std::pair{24.0f, 24.0f}, {0.0f, 30.0f}, {-5.0f, 30.0f}, {NAN, 30.0f}}) {
        timeline.CommitFrameRate(typed);
        EXPECT_EQ(d.s.framesPerSecond, rate) << typed;
    }
    EXPECT_TRUE(d.doc.IsModified());
}

TEST(TimelinePane, PlaybackFlagFollowsTheHints) {
    DocFixture d;
    CTimelineLogic timeline(d.doc);
    d.doc.OnCommand(kCmdPlay);
    EXPECT_EQ(d.s.playing, 1);
    d.doc.UpdateAllViews(kHintNewDocument);
    // The new-document hint leaves playback running; every other hint in the list stops it.
    EXPECT_EQ(d.s.playing, 1) << "a new document does not stop the timer";
    for (int hint : {kHintStop, kHintFrameStep, kHintOpened, kHintModelsChanged, kHintReparented}) {
        d.s.playing = 1;
        d.doc.UpdateAllViews(hint);
        EXPECT_EQ(d.s.playing, 0) << hint;
    }
}

TEST(TimelinePane, PeriodAndBoxTexts) {
    // The period is 1000 divided by the rate, cut down to whole milliseconds: 15 gives 66 and 60
    // gives 16. A zero rate gives 33, as for 30.
    for (auto [rate, ms] : {std::pair{1.0f, 1000}, {5.0f, 200}, {10.0f, 100}, {15.0f, 66}, {30.0f, 33}, {60.0f, 16},
                            {100.0f, 10}, {1000.0f, 1}, {0.0f, 33}})
        EXPECT_EQ(TimerPeriod(rate), ms) << rate;
    // Reads the leading integer: " 7x" gives 7, a letter first gives 0, and a value that overflows
    // is clamped to INT_MAX.
    for (auto [text, v] : {std::pair{"12", 12}, {" 7x", 7}, {"x7", 0}, {"-3", -3}, {"", 0}, {"99999999999", INT_MAX}})
        EXPECT_EQ(FrameBoxValue(text), v) << text;
    // Reading stops at the first character that is not part of a number, so "3,5" gives 3.
    for (auto [text, v] : {std::pair{"1.5", 1.5f}, {"abc", 0.0f}, {" -2e1", -20.0f}, {"3,5", 3.0f}})
        EXPECT_EQ(ValueBoxNumber(text), v) << text;
    EXPECT_EQ(FrameRateFromText("15"), 15.0f);
    // A non-number falls back to the default rate of 30.
    EXPECT_EQ(FrameRateFromText("fast"), 30.0f);
}

// ---------------------------------------------------------------------------------------------
// Frame dialogs

TEST(FrameDialogs, IntegerBoxes) {
    struct Row {
        const char* text;
        bool ok;
        int value;
    } rows[] = {{"12", true, 12},   {" -3 ", true, -3},  {"+4", true, 4},   {"0", true, 0},
                {"-0", false, 0},   {"", false, 0},      {"1.5", false, 0}, {"7x", false, 0},
                {"2147483647", true, INT_MAX}, {"2147483648", false, 0}, {"-2147483648", true, INT_MIN}};
    for (const Row& r : rows) {
        int v = 0;
        EXPECT_EQ(ParseDialogInteger(r.text, v), r.ok) << r.text;
        if (r.ok) EXPECT_EQ(v, r.value) << r.text;
    }
}

TEST(FrameDialogs, PrefilledValuesAndTheIntegerPrompt) {
    DocFixture d;
    // Frame 9 is used so the prefill of all three dialogs is visible.
    d.s.currentFrame = 9;
    CDlgKeyFrame key(d.s);
    CDlgInsert insert(d.s);
    CDlgDelete del(d.s);
    EXPECT_EQ(std::make_pair(key.frame, key.choice), std::make_pair(9, 0));
    EXPECT_EQ(std::make_pair(insert.after, insert.count), std::make_pair(9, 1));
    EXPECT_EQ(std::make_pair(del.start, del.end), std::make_pair(9, 9));

    // One bad box refuses the whole exchange: neither value is taken, and the integer prompt is
    // shown once.
    EXPECT_FALSE(insert.Exchange(d.host, "3", "many"));
    EXPECT_EQ(std::make_pair(insert.after, insert.count), std::make_pair(9, 1)) << "nothing taken";
    EXPECT_EQ(d.host.messages, (std::vector<std::pair<int, std::string>>{{kMsgEnterInteger, kTextEnterInteger}}));
    EXPECT_TRUE(insert.Exchange(d.host, "3", "4"));
    EXPECT_EQ(std::make_pair(insert.after, insert.count), std::make_pair(3, 4));
    // The key-frame dialog's choice is passed as a number; only the frame is typed text.
    EXPECT_TRUE(key.Exchange(d.host, "20", 3));
    EXPECT_EQ(std::make_pair(key.frame, key.choice), std::make_pair(20, 3));
    // An empty box is refused like any other bad integer.
    EXPECT_FALSE(del.Exchange(d.host, "", "2"));
}

// ---------------------------------------------------------------------------------------------
// Hierarchy pane

// A (top level), B (child of A), C (top level).
struct TreeFixture : DocFixture {
    CHierarchyLogic tree{doc};
    // Three models; only B has a parent.
    TreeFixture() : DocFixture(3) {
        s.models[0].name = "A";
        s.models[1].name = "B";
        s.models[1].parentIndex = 0;
        s.models[2].name = "C";
        // The parent names are refreshed before the traversal is built, so B's stored parent is A.
        s.RefreshParentNames();
        s.BuildTraversal();
    }
};

TEST(HierarchyPane, DropRules) {
    struct Row {
        int dragged, target;
        bool allowed;
    } rows[] = {
        {0, 1, false},        // onto its own child
        {0, 0, false},        // onto itself
        {1, kNoModel, true},  // to the top level
        {1, 2, true},         {2, 1, true}, {0, 2, true}, {0, 7, false}, {7, 0, false},
    };
    TreeFixture t;
    for (const Row& r : rows) EXPECT_EQ(t.tree.DropAllowed(r.dragged, r.target), r.allowed) << r.dragged << "->" << r.target;
    // A parent index that is neither a model nor the top level puts C out of the tree, and both
    // drops and clicks on it are refused.
    t.s.models[2].parentIndex = -1;  // not in the tree
    EXPECT_FALSE(t.tree.DropAllowed(0, 2));
    EXPECT_FALSE(t.tree.ClickModel(2));
}

TEST(HierarchyPane, DropRecordsTwoUndoStepsAndRebuildsTheTree) {
    TreeFixture t;
    // The model is selected first, so the drop's clearing of the selection shows.
    ASSERT_TRUE(t.tree.ClickModel(1));
    t.log.hints.clear();
    ASSERT_TRUE(t.tree.DropModel(1, 2, false));
    EXPECT_EQ(t.s.models[1].parentIndex, 2);
    EXPECT_EQ(t.s.models[1].parentName, "C");
    // Both the old parent, A, and the new one, C, are recorded.
    EXPECT_EQ(t.s.undoParents, (std::vector<int>{0, 2}));
    EXPECT_EQ(t.log.hints, Hints{105});
    EXPECT_EQ(t.s.selectedModel, kNoModel);
    EXPECT_EQ(t.s.traversalList.size(), 8u);
    // Entry 3 is the enter of model 2, so B now comes after C in the walk.
    EXPECT_EQ(t.s.traversalList[3], (TraversalEntry{kOpEnter, 2})) << "B now follows C";
    EXPECT_TRUE(t.doc.IsModified());

    t.doc.OnCommand(kCmdUndo);
    // The first 57643 undo leaves the state after the drop, so two are needed to reach the old
    // parent.
    EXPECT_EQ(t.s.models[1].parentIndex, 2) << "the first undo restores the state after the drop";
    t.doc.OnCommand(kCmdUndo);
    EXPECT_EQ(t.s.models[1].parentIndex, 0);
    EXPECT_EQ(t.s.traversalList[2], (TraversalEntry{kOpEnter, 1})) << "rebuilt on hint 106";

    // Ctrl held: the steps without the re-parenting.
    TreeFixture c;
    c.tree.ClickModel(2);
    // With Ctrl held, C stays at the top level, but the two history steps are still recorded.
    ASSERT_TRUE(c.tree.DropModel(2, 0, true));
    EXPECT_EQ(c.s.models[2].parentIndex, kNoModel);
    EXPECT_EQ(c.s.undoFrames.size(), 2u);
    // 0 onto 1 is a drop onto its own child, which the drop rules refuse.
    EXPECT_FALSE(c.tree.DropModel(0, 1, false));
}

TEST(HierarchyPane, ClicksSetTheMouseModeAndSelection) {
    TreeFixture t;
    ASSERT_TRUE(t.tree.ClickModel(2));
    EXPECT_EQ(t.doc.mouseMode, kMouseAnimation);
    EXPECT_EQ(t.s.selectedModel, 2);
    // The click changes both mode and selection, and each is hinted.
    EXPECT_EQ(t.log.hints, (Hints{115, 115}));
    t.tree.ClickRoot();
    EXPECT_EQ(t.doc.mouseMode, kMouseCamera);
    // A click on the root switches to camera mode and drops the selection.
    EXPECT_EQ(t.s.selectedModel, kNoModel);
    t.doc.mouseMode = kMouseAnimation;
    ASSERT_TRUE(t.tree.RightClickModel(1));
    EXPECT_EQ(t.s.selectedModel, 1);
    EXPECT_EQ(t.doc.mouseMode, kMouseAnimation) << "a right click keeps the mode";
}

TEST(HierarchyPane, DeleteHideAndRename) {
    TreeFixture t;
    // Deleting A leaves B at the top level, with the parent name set to the marker text.
    t.tree.RightClickModel(0);
    ASSERT_TRUE(t.tree.DeleteModel());
    EXPECT_EQ(ModelNames(t.s), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(t.s.models[0].parentIndex, kNoModel);
    EXPECT_EQ(t.s.models[0].parentName, "<NULL>");
    EXPECT_EQ(t.log.hints.back(), kHintModelsChanged);
    EXPECT_TRUE(t.doc.IsModified());
    EXPECT_FALSE(t.tree.DeleteModel()) << "nothing selected any more";

    t.doc.SetModifiedFlag(false);
    // Hiding the selected model clears the selection, and showing it again selects it once more.
    // Neither marks the document modified.
    ASSERT_TRUE(t.tree.ToggleVisible(1));
    EXPECT_EQ(t.s.models[1].visible, 0);
    EXPECT_EQ(t.s.selectedModel, kNoModel);
    ASSERT_TRUE(t.tree.ToggleVisible(1));
    EXPECT_EQ(t.s.models[1].visible, 1);
    EXPECT_EQ(t.s.selectedModel, 1);
    EXPECT_FALSE(t.doc.IsModified());

    // Names are compared without case, so "b" clashes with B but "c" is only C's own name.
    EXPECT_EQ(t.tree.RenameModel("b"), CQuorvane::RenameResult::kNameTaken) << "C is selected; B differs in case";
    EXPECT_FALSE(t.doc.IsModified());
    EXPECT_EQ(t.tree.RenameModel("c"), CQuorvane::RenameResult::kRenamed) << "its own name in another case";
    EXPECT_TRUE(t.doc.IsModified());

    // Deletes the last two models, so the list ends empty.
    for (int i = 0; i < 2; ++i) {
        t.tree.RightClickModel(0);
        t.tree.DeleteModel();
    }
    // With no models left, a single animation named Animation_0 remains.
    EXPECT_EQ(t.s.animationNames, std::vector<std::string>{"Animation_0"});
}

TEST(HierarchyPane, AddModelImportsThroughTheChooser) {
    TreeFixture t;
    t.s.selectedModel = 1;
    // A history entry and a frame of 8, to show that the import resets the frame and adds its own
    // step on top.
    t.s.RecordUndo(1, 4);
    t.s.currentFrame = 8;
    // No file is queued, so the chooser cancels and no model is added.
    EXPECT_FALSE(t.tree.AddModel()) << "cancelled";
    EXPECT_EQ(t.s.models.size(), 3u);
    t.host.files.push_back(FileChoice{kCube, 1});
    ASSERT_TRUE(t.tree.AddModel());
    EXPECT_EQ(t.host.fileRequests.back().filterId, kFilterModel);
    EXPECT_EQ(ModelNames(t.s), (std::vector<std::string>{"A", "B", "C", "body", "arm"}));
    EXPECT_EQ(t.s.currentFrame, 0);
    EXPECT_EQ(t.s.UndoLabels().front(), kStepImport) << "the import can be undone";
    EXPECT_EQ(t.s.selectedModel, kNoModel);
    EXPECT_EQ(t.log.hints.back(), kHintModelsChanged);
    // The walk grows from 8 entries for three models to 12 for five.
    EXPECT_EQ(t.s.traversalList.size(), 12u) << "the tree was rebuilt";
}

TEST(HierarchyPane, AddModelTakesOtherModellersFilesWholeOrNotAtAll) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(dir.File("lid.stl"),
                                    "solid lid\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                                    "vertex 0 1 0\nendloop\nendfacet\nendsolid lid\n",
                                    &error));
    // A header and nothing more, which the import refuses whole.
    ASSERT_TRUE(WriteFileAtomically(dir.File("broken.ply"), "ply\nformat ascii 1.0\n", &error));
    TreeFixture t;
    t.s.currentFrame = 8;
    t.host.files.push_back(FileChoice{dir.File("broken.ply"), 2});
    ASSERT_TRUE(t.tree.AddModel());
    EXPECT_EQ(t.host.fileErrors.size(), 1u);
    EXPECT_EQ(ModelNames(t.s), (std::vector<std::string>{"A", "B", "C"}));
    // The refused file leaves even the frame and the hints as they were.
    EXPECT_EQ(t.s.currentFrame, 8);
    EXPECT_TRUE(t.log.hints.empty());
    t.host.files.push_back(FileChoice{dir.File("lid.stl"), 2});
    ASSERT_TRUE(t.tree.AddModel());
    // The one-facet file adds one model.
    EXPECT_EQ(t.s.models.size(), 4u);
    EXPECT_EQ(t.log.hints.back(), kHintModelsChanged);
    EXPECT_TRUE(t.doc.IsModified());
}

// ---------------------------------------------------------------------------------------------
// Animation pane

TEST(AnimationPane, ClickingARowTakesItsLength) {
    DocFixture d;
    CTimelineLogic timeline(d.doc);
    CAnimListLogic list(d.doc);
    d.s.animationNames.push_back("walk");
    d.s.animationCount = 2;
    // A second animation of 121 frames on each model, so choosing it sets the last frame to 120.
    for (CModel& m : d.s.models) m.tracks.emplace_back(121);
    d.s.currentFrame = 30;
    d.s.selectedModel = 0;
    d.s.RecordUndo(0, 2);
    // Row 2 does not exist, so the click is refused and nothing is hinted.
    EXPECT_FALSE(list.ClickRow(2));
    EXPECT_TRUE(d.log.hints.empty());
    ASSERT_TRUE(list.ClickRow(1));
    EXPECT_EQ(d.s.currentAnimation, 1);
    EXPECT_EQ(d.s.lastFrame, 120);
    EXPECT_EQ(d.s.currentFrame, 0);
    EXPECT_EQ(d.log.hints, Hints{109});
    // The timeline takes the new range: record 0 of each track a key. Choosing an animation is
    // no edit: the history stays.
    EXPECT_EQ(d.At(1, 0, 1).key, 1);
    EXPECT_TRUE(d.s.CanUndo());
    EXPECT_FALSE(d.doc.IsModified());
}

TEST(AnimationPane, CommandsHintAndMarkEvenWithoutModels) {
    // With no models, add and duplicate still hint and mark the document modified, but the
    // animation list keeps its one name.
    DocFixture d(0);
    CAnimListLogic list(d.doc);
    list.AddAnimation();
    list.DuplicateAnimation();
    EXPECT_EQ(d.s.animationNames.size(), 1u);
    EXPECT_EQ(d.log.hints, (Hints{108, 108}));
    EXPECT_TRUE(d.doc.IsModified());

    DocFixture e;
    CAnimListLogic l2(e.doc);
    l2.AddAnimation();
    l2.AddAnimation();
    // Each add selects the new last row, so two adds end at row 2.
    EXPECT_EQ(e.s.currentAnimation, 2);
    l2.DeleteAnimation();
    EXPECT_EQ(e.s.currentAnimation, 1) << "the new last row";
    // Animation names also clash without regard to case.
    EXPECT_EQ(l2.RenameAnimation("ANIMATION_0"), CQuorvane::RenameResult::kNameTaken);
    EXPECT_EQ(l2.RenameAnimation("walk"), CQuorvane::RenameResult::kRenamed);
    EXPECT_EQ(e.s.animationNames, (std::vector<std::string>{"Animation_0", "walk"}));
}

}  // namespace

// The document's file choosers start where the user works and propose the document's name.
TEST(DocFileChoosers, StartAtTheDocumentElseTheLastFolderElseTheProgram) {
    // Two folders: one holds the document, the other a file chosen before.
    TempDir dir, other;
    WriteProject(dir.File("robot.trm"), 1, "r");
    struct Row {
        const char* what;
        std::string document;   // the document's path ("" untitled)
        std::string lastChoice; // a file chosen before in one of the choosers ("" none)
        std::string folder;     // where Save As starts
        std::string proposed;   // the name it proposes
    };
    const Row rows[] = {
        {"untitled, nothing chosen yet", "", "", "/nonexistent-program-folder/", ""},
        {"untitled, a file chosen before", "", other.File("x.mqo"), other.path, ""},
        {"a project", dir.File("robot.trm"), other.File("x.mqo"), dir.path, "robot"},
        {"opened from a model", dir.File("arm.part.mqo"), "", dir.path, "arm.part"},
        {"its folder is gone", "/nonexistent-folder/robot.trm", other.File("x.mqo"), other.path, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        DocFixture d(1);
        // The earlier choice is remembered before the path is set, as it would happen in use.
        if (!r.lastChoice.empty()) d.doc.RememberChoice(r.lastChoice);
        if (!r.document.empty()) d.doc.SetPathName(r.document, false);
        d.doc.OnCommand(kCmdFileSaveAs);  // the chooser is cancelled
        ASSERT_EQ(d.host.fileRequests.size(), 1u);
        EXPECT_EQ(d.host.fileRequests[0].folder, r.folder);
        EXPECT_EQ(d.host.fileRequests[0].proposedName, r.proposed);
        EXPECT_EQ(d.host.fileRequests[0].filterId, kFilterSaveAs);
    }
    // A file chosen in one chooser is where the next starts, for an untitled document.
    DocFixture d(1);
    // The chosen file is never created, so the open fails. The second Open chooser still starts in
    // its folder.
    d.host.files.push_back(FileChoice{other.File("elsewhere.mqo"), 1});
    d.doc.OnCommand(kCmdFileOpen);
    d.doc.OnCommand(kCmdFileOpen);
    ASSERT_EQ(d.host.fileRequests.size(), 2u);
    EXPECT_EQ(d.host.fileRequests[1].folder, other.path);
}

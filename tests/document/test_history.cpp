// Undo for every edit: each kind of edit is one step that puts the whole document back as it was,
// redo puts back what followed, pose entries and whole-document steps mix in one history, steps
// share what they did not change, and the modified mark follows the saved state.
#include <gtest/gtest.h>

#include <functional>

#include "document/DocHost.h"
#include "document/Document.h"
#include "document/History.h"
#include "document/MaterialDialog.h"
#include "document/Panes.h"
#include "scene/ProjectFile.h"
#include "scene/Scene.h"

namespace {

// The program with its three list panes' logic, on a three-model chain with two animations.
// Counts the notices that the history or the modified mark changed.
struct CountingHost : CSilentDocHost {
    int changes = 0;
    void DocumentChanged() override { ++changes; }
};

struct Program {
    CountingHost host;
    CQuorvane s;
    CMotionDoc doc{s, host};
    CTimelineLogic timeline{doc};
    CHierarchyLogic tree{doc};
    CAnimListLogic animations{doc};

    Program() {
        const char* names[] = {"base", "upper", "fore"};
        for (int i = 0; i < 3; ++i) {
            CModel& m = s.models.emplace_back();
            m.name = names[i];
            m.id = 10 + i;
            m.parentIndex = i - 1 < 0 ? kNoModel : i - 1;
            m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
            CFace f;
            f.indices = {0, 1, 2};
            m.faces.push_back(f);
            for (int a = 0; a < 2; ++a) {
                Track t(31);
                t[0].key = 1;
                t[10 * (i + 1)].key = 1;
                t[10 * (i + 1)].rotation = CVector(5.0f * (i + 1), 0, float(a));
                m.tracks.push_back(t);
            }
        }
        CMaterial mat;
        mat.name = "steel";
        s.materials.push_back(mat);
        s.animationNames = {"walk", "run"};
        s.animationCount = 2;
        s.lastFrame = s.previousLastFrame = 30;
        s.RefreshParentNames();
        s.BuildTraversal();
        s.DeriveAll();
        s.currentFrame = 7;
        s.selectedModel = 1;
        s.selectedMaterial = 0;
    }

    // Everything an undo step must put back.
    std::string State() {
        return ProjectBytes(s) + "|" + std::to_string(s.currentFrame) + "|" + std::to_string(s.currentAnimation) + "|" +
               std::to_string(s.selectedModel) + "|" + std::to_string(s.lastFrame) + "|" +
               std::to_string(s.selectedMaterial);
    }
    bool Undo() { return doc.OnCommand(kCmdUndo); }
    bool Redo() { return doc.OnCommand(kCmdRedo); }
};

}  // namespace

TEST(History, EveryEditIsUndoneAndRedoneWhole) {
    struct Case {
        const char* name;
        std::function<void(Program&)> edit;
    };
    const Case cases[] = {
        {"delete model", [](Program& p) { p.tree.DeleteModel(); }},
        {"delete frames", [](Program& p) { ASSERT_TRUE(p.s.DeleteFrames(3, 12)); }},
        {"insert frames", [](Program& p) { ASSERT_TRUE(p.s.InsertFrames(4, 9)); }},
        {"paste track",
         [](Program& p) {
             p.s.clipboard = p.s.models[0].tracks[0];  // as Copy on the base had left it
             ASSERT_TRUE(p.s.PasteTrack());
         }},
        {"add animation", [](Program& p) { p.animations.AddAnimation(); }},
        {"duplicate animation", [](Program& p) { p.animations.DuplicateAnimation(); }},
        {"delete animation", [](Program& p) { p.animations.DeleteAnimation(); }},
        {"last frame", [](Program& p) { ASSERT_TRUE(p.timeline.CommitLastFrame(12)); }},
        {"rename model", [](Program& p) { ASSERT_EQ(p.tree.RenameModel("elbow"), CQuorvane::RenameResult::kRenamed); }},
        {"rename material",
         [](Program& p) { ASSERT_EQ(p.s.RenameSelectedMaterial("iron"), CQuorvane::RenameResult::kRenamed); }},
        {"rename animation",
         [](Program& p) { ASSERT_EQ(p.animations.RenameAnimation("jog"), CQuorvane::RenameResult::kRenamed); }},
        {"hide model", [](Program& p) { ASSERT_TRUE(p.tree.ToggleVisible(2)); }},
        {"material dialog",
         [](Program& p) {
             CDlgMaterial d(p.s.materials[0]);
             d.red = 0.25f;
             d.power = 40;
             d.name = "bronze";
             ASSERT_TRUE(ApplyMaterialDialog(p.doc, d));
         }},
        {"import model",
         [](Program& p) { p.tree.ImportModel(DARUDU_SOURCE_DIR "/examples/cube.mqo"); }},
        {"open (merge) a model", [](Program& p) { p.doc.OnOpenDocument(DARUDU_SOURCE_DIR "/examples/arm.mqo"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program p;
        // A pose entry before the edit stays reachable behind it.
        ASSERT_TRUE(p.s.RecordUndo(1, 7));
        p.s.models[1].tracks[0][7].position = CVector(1, 2, 3);
        const std::string posed = p.State();
        c.edit(p);
        const std::string after = p.State();
        ASSERT_NE(after, posed) << "the edit changed something";
        ASSERT_TRUE(p.s.CanUndo());
        p.Undo();
        EXPECT_TRUE(p.State() == posed) << "undo puts the whole document back";
        p.Redo();
        EXPECT_TRUE(p.State() == after) << "redo puts back what followed";
        p.Undo();
        p.Undo();
        EXPECT_EQ(p.s.models[1].tracks[0][7].position, CVector()) << "the pose entry behind it";
        EXPECT_FALSE(p.s.CanUndo());
        p.Redo();
        EXPECT_TRUE(p.State() == posed);
    }
}

TEST(History, ARefusedEditRecordsNothing) {
    Program p;
    EXPECT_FALSE(p.s.DeleteFrames(0, 30));  // would leave no frame
    EXPECT_FALSE(p.s.InsertFrames(40, 1));
    EXPECT_EQ(p.tree.RenameModel("BASE"), CQuorvane::RenameResult::kNameTaken);
    EXPECT_EQ(p.tree.RenameModel(""), CQuorvane::RenameResult::kEmptyName);
    EXPECT_FALSE(p.s.CanUndo());
}

TEST(History, StepsShareWhatTheyDidNotChange) {
    Program p;
    p.s.selectedModel = 2;
    p.s.CopyTrack();
    p.s.selectedModel = 0;
    ASSERT_TRUE(p.s.PasteTrack());  // changes model 0 only
    ASSERT_TRUE(p.tree.ToggleVisible(2));  // changes model 2 only
    ASSERT_EQ(p.s.undoStates.size(), 2u);
    const DocumentState& first = *p.s.undoStates[0];
    const DocumentState& second = *p.s.undoStates[1];
    EXPECT_NE(first.Model(0), second.Model(0)) << "model 0 was pasted over between them";
    EXPECT_EQ(first.Model(1), second.Model(1)) << "model 1 is one copy for both steps";
    EXPECT_EQ(first.Model(2), second.Model(2));
    // Within the pasted model, only the pasted track is new: its geometry and its track of the
    // other animation are the ones the step before keeps.
    EXPECT_EQ(first.Model(0)->geometry, second.Model(0)->geometry);
    EXPECT_NE(first.Model(0)->tracks[0], second.Model(0)->tracks[0]);
    EXPECT_EQ(first.Model(0)->tracks[1], second.Model(0)->tracks[1]);
    for (size_t i = 0; i < second.modelCount; ++i) {
        const ModelState& m = *second.Model(i);
        EXPECT_FALSE(m.model.vertexBuffer) << "no render resources in the history";
        EXPECT_TRUE(m.model.vertices.empty() && m.model.tracks.empty()) << "the parts are kept once, apart";
    }
}

// A step's list of models is shared in runs: hiding one model of a hundred keeps a new run for
// the models around it, not a new list of all of them.
TEST(History, StepsShareTheRunsOfModelsThatDidNotChange) {
    Program p;
    while (p.s.models.size() < 100) {
        CModel m = p.s.models[0];
        m.name = "part" + std::to_string(p.s.models.size());
        m.id = 100 + static_cast<int>(p.s.models.size());
        m.parentIndex = kNoModel;
        p.s.models.push_back(m);
    }
    p.s.RefreshParentNames();
    p.s.BuildTraversal();
    ASSERT_TRUE(p.tree.ToggleVisible(70));
    ASSERT_TRUE(p.tree.ToggleVisible(71));
    ASSERT_EQ(p.s.undoStates.size(), 2u);
    const DocumentState& first = *p.s.undoStates[0];
    const DocumentState& second = *p.s.undoStates[1];
    ASSERT_EQ(first.modelCount, 100u);
    ASSERT_EQ(first.modelRuns.size(), (100 + DocumentState::kModelRun - 1) / DocumentState::kModelRun);
    const size_t changedRun = 70 / DocumentState::kModelRun;
    for (size_t r = 0; r < first.modelRuns.size(); ++r)
        EXPECT_EQ(first.modelRuns[r] == second.modelRuns[r], r != changedRun) << "run " << r;
    // Undo puts the hundred models back from the runs.
    const std::string hidden = p.State();
    p.Undo();
    p.Undo();
    EXPECT_EQ(p.s.models[70].visible, 1);
    EXPECT_EQ(p.s.models[71].visible, 1);
    p.Redo();
    p.Redo();
    EXPECT_TRUE(p.State() == hidden);
}

TEST(History, TheModifiedMarkFollowsTheSavedState) {
    Program p;
    p.doc.SetModifiedFlag(false);
    const std::string path = ::testing::TempDir() + "history-saved.trm";
    ASSERT_TRUE(p.doc.SaveProject(path));
    ASSERT_FALSE(p.doc.IsModified());

    ASSERT_EQ(p.tree.RenameModel("elbow"), CQuorvane::RenameResult::kRenamed);
    EXPECT_TRUE(p.doc.IsModified());
    p.Undo();
    EXPECT_FALSE(p.doc.IsModified()) << "back where it was saved";
    p.Redo();
    EXPECT_TRUE(p.doc.IsModified());
    // Saved after the rename: undoing it now leaves the saved state.
    ASSERT_TRUE(p.doc.SaveProject(path));
    p.Undo();
    EXPECT_TRUE(p.doc.IsModified());
    p.Redo();
    EXPECT_FALSE(p.doc.IsModified());
    std::remove(path.c_str());
}

TEST(History, PoseEntriesBeforeAModelRenameStillReachTheModel) {
    Program p;
    ASSERT_TRUE(p.s.RecordUndo(1, 7));
    p.s.models[1].tracks[0][7].position = CVector(9, 9, 9);
    ASSERT_EQ(p.tree.RenameModel("elbow"), CQuorvane::RenameResult::kRenamed);
    p.s.selectedModel = 2;  // a pose entry naming no model would fall to the selected one
    p.Undo();               // the rename
    EXPECT_EQ(p.s.models[1].name, "upper");
    p.Undo();               // the pose
    EXPECT_EQ(p.s.models[1].tracks[0][7].position, CVector());
    EXPECT_EQ(p.s.models[2].tracks[0][7].position, CVector());
}

namespace {

// A mixed history: pose entries and whole-document steps, with the content after each (a pose
// entry puts back its own frame and selection, so those are left out).
struct Walked {
    Program p;
    std::vector<std::string> states;  // states[n]: after n steps
    std::vector<int> labels;

    std::string Content() { return ProjectBytes(p.s) + "|" + std::to_string(p.s.lastFrame); }

    Walked() {
        states.push_back(Content());
        auto step = [&](int label, const std::function<void()>& edit) {
            edit();
            states.push_back(Content());
            labels.push_back(label);
        };
        step(kStepPose, [&] { p.timeline.CommitValues(CVector(1, 2, 3)); });
        step(kStepRenameModel, [&] { ASSERT_EQ(p.tree.RenameModel("elbow"), CQuorvane::RenameResult::kRenamed); });
        step(kStepPose, [&] {
            p.s.selectedModel = 2;
            p.s.currentFrame = 20;
            p.timeline.CommitValues(CVector(0, 0, 45));
        });
        step(kStepVisibility, [&] { ASSERT_TRUE(p.tree.ToggleVisible(0)); });
        step(kStepDeleteFrames, [&] { ASSERT_TRUE(p.s.DeleteFrames(25, 30)); });
    }
};

}  // namespace

TEST(HistoryList, NamesEveryStepInOrderWithThePosition) {
    Walked w;
    ASSERT_EQ(w.p.s.UndoLabels().size(), w.labels.size()) << "one history entry per step";
    w.p.Undo();
    w.p.Undo();
    const HistoryList list = DocumentHistory(w.p.s);
    ASSERT_EQ(list.items.size(), w.labels.size());
    EXPECT_EQ(list.done, w.labels.size() - 2);
    for (size_t i = 0; i < list.items.size(); ++i) EXPECT_EQ(list.items[i].label, w.labels[i]) << i;
    // A pose step names its model, as the model was called when the step was made.
    EXPECT_EQ(list.items[0].model, "upper");
    EXPECT_EQ(list.items[2].model, "fore");  // now a redo entry
    EXPECT_EQ(list.items[1].model, "");
    EXPECT_EQ(list.items[4].model, "");
}

TEST(HistoryList, GoingToAStepPutsBackTheStateAfterIt) {
    Walked w;
    const size_t total = w.labels.size();
    // Back and forth across pose entries and whole-document steps, several at a time.
    for (size_t target : {size_t(0), size_t(3), size_t(1), total, size_t(2), size_t(4), size_t(0), total}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(GoToHistory(w.p.doc, target));
        EXPECT_TRUE(w.Content() == w.states[target]);
        const HistoryList list = DocumentHistory(w.p.s);
        EXPECT_EQ(list.done, target);
        ASSERT_EQ(list.items.size(), total) << "moving keeps every step";
        for (size_t i = 0; i < total; ++i) EXPECT_EQ(list.items[i].label, w.labels[i]);
    }
    EXPECT_FALSE(GoToHistory(w.p.doc, total + 1));
    EXPECT_TRUE(w.Content() == w.states[total]) << "a position that does not exist changes nothing";
}

TEST(HistoryList, TheModifiedMarkFollowsAMoveToTheSavedStep) {
    Walked w;
    const std::string path = ::testing::TempDir() + "history-list-saved.trm";
    ASSERT_TRUE(GoToHistory(w.p.doc, 2));
    ASSERT_TRUE(w.p.doc.SaveProject(path));
    ASSERT_TRUE(GoToHistory(w.p.doc, 5));
    EXPECT_TRUE(w.p.doc.IsModified());
    ASSERT_TRUE(GoToHistory(w.p.doc, 2));
    EXPECT_FALSE(w.p.doc.IsModified());
    ASSERT_TRUE(GoToHistory(w.p.doc, 0));
    EXPECT_TRUE(w.p.doc.IsModified());
    std::remove(path.c_str());
}

// Switching the interface language changes nothing of the document: the history stays whole,
// undo and redo after the switch do what they would have done without it, the modified mark
// stays as it was.
TEST(History, ALanguageSwitchKeepsTheHistory) {
    struct Case {
        const char* name;
        size_t undoFirst;  // steps undone before the switch (redo entries pending)
        bool saved;        // saved at the position of the switch
    };
    const Case cases[] = {
        {"everything done", 0, false},
        {"two steps to redo", 2, false},
        {"saved where it switches", 1, true},
        {"back at the beginning", 5, false},
    };
    const std::vector<std::vector<const char*>> switches = {{"English"}, {"Japanese"}, {"English", "Japanese"}};
    for (const Case& c : cases)
        for (const auto& languages : switches) {
            SCOPED_TRACE(std::string(c.name) + ", switching " + std::to_string(languages.size()) + "x to " + languages[0]);
            Walked w;
            const std::string path = ::testing::TempDir() + "history-language.trm";
            ASSERT_TRUE(GoToHistory(w.p.doc, w.labels.size() - c.undoFirst));
            if (c.saved) ASSERT_TRUE(w.p.doc.SaveProject(path));
            const bool modified = w.p.doc.IsModified();
            const std::vector<int> undo = w.p.s.UndoLabels(), redo = w.p.s.RedoLabels();
            const std::string before = w.p.State();
            // What the window does on the language command.
            for (const char* language : languages) {
                w.p.s.interfaceLanguage = language;
                w.p.doc.UpdateAllViews(kHintLanguage);
            }
            EXPECT_TRUE(w.p.State() == before);
            EXPECT_EQ(w.p.s.UndoLabels(), undo);
            EXPECT_EQ(w.p.s.RedoLabels(), redo);
            EXPECT_EQ(w.p.doc.IsModified(), modified);
            // Every step is still reachable, each with the state it had.
            for (size_t target = 0; target < w.states.size(); ++target) {
                ASSERT_TRUE(GoToHistory(w.p.doc, target));
                EXPECT_TRUE(w.Content() == w.states[target]) << target;
            }
            if (c.undoFirst == 0) {
                ASSERT_TRUE(GoToHistory(w.p.doc, w.labels.size()));
                w.p.Undo();  // Ctrl+Z after the switch
                EXPECT_TRUE(w.Content() == w.states[w.labels.size() - 1]);
            }
            std::remove(path.c_str());
        }
}

// The window's buttons and title follow the history and the modified mark through this notice,
// whatever changed them: a typed value, an edit, undo, redo, a cleared history, a save.
TEST(History, EveryChangeOfTheHistoryIsAnnounced) {
    struct Case {
        const char* name;
        std::function<void(Program&)> change;
    };
    const Case cases[] = {
        {"typed value",
         [](Program& p) {
             p.s.selectedModel = 1;
             p.timeline.CommitValues(CVector(4, 5, 6));
             ASSERT_EQ(p.s.CurrentPosition(), CVector(4, 5, 6));
         }},
        {"whole-document edit", [](Program& p) { ASSERT_TRUE(p.tree.ToggleVisible(1)); }},
        {"pose entry", [](Program& p) { ASSERT_TRUE(p.s.RecordUndo(1, 3)); }},
        {"undo", [](Program& p) { ASSERT_TRUE(p.Undo()); }},
        {"redo",
         [](Program& p) {
             ASSERT_TRUE(p.Undo());
             p.host.changes = 0;
             ASSERT_TRUE(p.Redo());
         }},
        {"history cleared", [](Program& p) { p.s.ClearHistory(false); }},
        {"modified mark", [](Program& p) { p.doc.SetModifiedFlag(!p.doc.IsModified()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program p;
        ASSERT_TRUE(p.tree.ToggleVisible(2));  // something to undo
        p.host.changes = 0;
        c.change(p);
        EXPECT_GE(p.host.changes, 1);
    }
    Program p;
    p.host.changes = 0;
    p.doc.SetModifiedFlag(p.doc.IsModified());
    EXPECT_EQ(p.host.changes, 0) << "no notice when nothing changed";
}

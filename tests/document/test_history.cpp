// Undo for every edit: each kind of edit is one step that puts the whole document back as it was,
// redo puts back what followed, pose entries and whole-document steps mix in one history, steps
// share what they did not change, and the modified mark follows the saved state.
#include <gtest/gtest.h>

#include <functional>

#include "document/DocHost.h"
#include "document/Document.h"
#include "document/MaterialDialog.h"
#include "document/Panes.h"
#include "scene/ProjectFile.h"
#include "scene/Scene.h"

namespace {

// The program with its three list panes' logic, on a three-model chain with two animations.
struct Program {
    CSilentDocHost host;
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
    EXPECT_NE(first.models[0], second.models[0]) << "model 0 was pasted over between them";
    EXPECT_EQ(first.models[1], second.models[1]) << "model 1 is one copy for both steps";
    EXPECT_EQ(first.models[2], second.models[2]);
    for (const auto& m : second.models) EXPECT_FALSE(m->vertexBuffer) << "no render resources in the history";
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

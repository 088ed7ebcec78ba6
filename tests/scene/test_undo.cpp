// The undo history: what is recorded, what Undo and Redo put back, and what clears it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scene/Scene.h"

namespace {

using Step = CQuorvane::HistoryStep;

class RecordingHost : public CHost {
public:
    void ShowMessage(int stringId, const std::string&) override { messages.push_back(stringId); }
    std::string ProgramFolder() override { return "/nonexistent-program-folder/"; }
    std::vector<int> messages;
};

// `models` models named A, B, C, ... with one track per entry of `lengths`; record f holds
// x = 1000·model + f, y = f, and only frame 0 is a key. Model 0 selected, animation 0 current.
struct HistoryScene {
    RecordingHost host;
    CQuorvane s;

    explicit HistoryScene(int models = 3, std::vector<int> lengths = {61}) {
        s.host = &host;
        s.animationNames.clear();
        for (size_t a = 0; a < lengths.size(); ++a) s.animationNames.push_back("Animation_" + std::to_string(a));
        s.animationCount = static_cast<int>(lengths.size());
        for (int m = 0; m < models; ++m) {
            CModel& mod = s.models.emplace_back();
            mod.name = std::string(1, static_cast<char>('A' + m));
            mod.vertices = {CVector(-1, -1, -1), CVector(m + 1.0f, 1, 1)};
            mod.ComputeBounds();
            for (int len : lengths) {
                Track t(static_cast<size_t>(len));
                for (int f = 0; f < len; ++f) {
                    t[f].position.x = static_cast<float>(1000 * m + f);
                    t[f].position.y = static_cast<float>(f);
                }
                t[0].key = 1;
                mod.tracks.push_back(std::move(t));
            }
        }
        s.lastFrame = lengths[0] - 1;
        s.previousLastFrame = s.lastFrame;
        s.selectedModel = 0;
    }

    CAnimation& At(int model, int frame, int animation = 0) { return s.models[model].tracks[animation][frame]; }
};

TEST(UndoHistory, UndoPutsTheKeyedRecordBackAndRedoTakesItAgain) {
    HistoryScene h;
    h.s.currentFrame = 30;
    h.At(0, 30).position.x = 55;
    const CAnimation before = h.At(0, 30);
    ASSERT_TRUE(h.s.AddKey(false, 30));
    const CAnimation keyed = h.At(0, 30);
    const CAnimation derived15 = h.At(0, 15);
    ASSERT_TRUE(h.s.CanUndo());
    EXPECT_FALSE(h.s.CanRedo());

    h.s.currentFrame = 30;
    EXPECT_EQ(h.s.Undo(), Step::kApplied);
    EXPECT_TRUE(h.At(0, 30).SamePose(before)) << "former pose and key flag";
    EXPECT_EQ(h.s.currentFrame, 30);
    EXPECT_TRUE(h.At(0, 15).SamePose(derived15)) << "nothing is re-derived";
    EXPECT_FALSE(h.s.CanUndo());
    EXPECT_TRUE(h.s.CanRedo());

    EXPECT_EQ(h.s.Redo(), Step::kApplied);
    EXPECT_TRUE(h.At(0, 30).SamePose(keyed));
    EXPECT_TRUE(h.s.CanUndo());
    EXPECT_FALSE(h.s.CanRedo());
}

TEST(UndoHistory, ThreeModelsKeyedTogetherNeedThreeUndos) {
    HistoryScene h;
    h.s.currentFrame = 12;
    std::vector<CAnimation> before;
    for (int m = 0; m < 3; ++m) before.push_back(h.At(m, 12));
    h.s.selectedModel = 1;
    ASSERT_TRUE(h.s.AddKey(true, 12));
    for (int m = 0; m < 3; ++m) ASSERT_EQ(h.At(m, 12).key, 1);

    // Entries come back last first, each selecting its model.
    for (int m = 2; m >= 0; --m) {
        ASSERT_EQ(h.s.Undo(), Step::kApplied);
        EXPECT_EQ(h.s.selectedModel, m);
        EXPECT_TRUE(h.At(m, 12).SamePose(before[m])) << m;
        for (int other = 0; other < m; ++other) EXPECT_EQ(h.At(other, 12).key, 1) << "not yet undone";
    }
    EXPECT_EQ(h.s.Undo(), Step::kNothing);
    EXPECT_EQ(h.s.redoNames, (std::vector<std::string>{"C", "B", "A"}));
}

TEST(UndoHistory, UndoOnAnotherFrameKeepsTheShownRecordForRedo) {
    HistoryScene h;
    h.s.currentFrame = 30;
    ASSERT_TRUE(h.s.AddKey(false, 30));
    h.s.currentFrame = 5;
    const CAnimation shown = h.At(0, 5);

    ASSERT_EQ(h.s.Undo(), Step::kApplied);
    EXPECT_EQ(h.At(0, 30).key, 0);
    EXPECT_EQ(h.s.currentFrame, 30);
    EXPECT_EQ(h.s.redoFrames, std::vector<int>{5});

    ASSERT_EQ(h.s.Redo(), Step::kApplied);
    EXPECT_EQ(h.s.currentFrame, 5);
    EXPECT_TRUE(h.At(0, 5).SamePose(shown)) << "written back unchanged";
    EXPECT_EQ(h.At(0, 30).key, 0) << "the undone change stays undone";
}

TEST(UndoHistory, ReparentingRecordsBeforeAndAfter) {
    HistoryScene h;
    h.s.selectedModel = 2;
    ASSERT_TRUE(h.s.RecordUndoSelected());
    h.s.models[2].parentIndex = 1;
    h.s.RefreshParentNames();
    ASSERT_TRUE(h.s.RecordUndoSelected());

    ASSERT_EQ(h.s.Undo(), Step::kApplied);
    EXPECT_EQ(h.s.models[2].parentIndex, 1) << "the state after the drop: no visible change";
    ASSERT_EQ(h.s.Undo(), Step::kApplied);
    EXPECT_EQ(h.s.models[2].parentIndex, kNoModel);
    EXPECT_EQ(h.s.models[2].parentName, "B") << "the parent name is left as it was";
    ASSERT_EQ(h.s.Redo(), Step::kApplied);
    EXPECT_EQ(h.s.models[2].parentIndex, 1);
}

TEST(UndoHistory, AnyNewRecordEmptiesTheRedoStack) {
    HistoryScene h;
    ASSERT_TRUE(h.s.AddKey(false, 20));
    ASSERT_EQ(h.s.Undo(), Step::kApplied);
    ASSERT_TRUE(h.s.CanRedo());
    ASSERT_TRUE(h.s.RecordUndoSelected());
    EXPECT_FALSE(h.s.CanRedo());
    EXPECT_EQ(h.s.Redo(), Step::kNothing);
}

TEST(UndoHistory, StructuralChangesAreOneWholeStepEach) {
    struct Case {
        const char* what;
        std::function<bool(CQuorvane&)> op;
        bool keepsFrame;
    } cases[] = {
        {"insert frames", [](CQuorvane& s) { return s.InsertFrames(5, 2); }, false},
        {"insert no frames", [](CQuorvane& s) { return s.InsertFrames(5, 0); }, false},
        {"delete frames", [](CQuorvane& s) { return s.DeleteFrames(1, 2); }, false},
        {"add animation", [](CQuorvane& s) { return s.AddAnimation(); }, false},
        {"duplicate animation", [](CQuorvane& s) { return s.DuplicateAnimation(); }, false},
        {"delete animation", [](CQuorvane& s) { return s.DeleteAnimation(0); }, false},
        {"paste a whole track", [](CQuorvane& s) { return s.PasteTrack(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HistoryScene h(2, {61, 61});
        h.s.currentFrame = 20;
        ASSERT_TRUE(h.s.AddKey(false, 20));
        ASSERT_TRUE(h.s.AddKey(false, 30));
        ASSERT_EQ(h.s.Undo(), Step::kApplied);
        h.s.currentFrame = 20;
        ASSERT_TRUE(c.op(h.s));
        // One step on top of the key entry that was not undone; the redo stack is emptied.
        ASSERT_EQ(h.s.UndoLabels().size(), 2u);
        EXPECT_NE(h.s.UndoLabels()[0], kStepPose);
        EXPECT_EQ(h.s.UndoLabels()[1], kStepPose);
        EXPECT_FALSE(h.s.CanRedo());
        EXPECT_EQ(h.s.currentFrame, c.keepsFrame ? 20 : 0);
        EXPECT_EQ(h.s.Undo(), Step::kRestored);
        EXPECT_EQ(h.s.currentFrame, 20) << "the frame it was at";
    }
}

TEST(UndoHistory, ARenameIsAStepAndEntriesBeforeItKeepTheOldName) {
    HistoryScene h;
    h.s.selectedModel = 1;
    const CAnimation before = h.At(1, 10);
    const std::string old = h.s.models[1].name;
    ASSERT_TRUE(h.s.AddKey(false, 10));
    ASSERT_EQ(h.s.RenameSelectedModel("Bee"), CQuorvane::RenameResult::kRenamed);
    h.s.selectedModel = 0;
    const CAnimation untouched = h.At(0, 10);

    ASSERT_EQ(h.s.Undo(), Step::kRestored);
    EXPECT_EQ(h.s.models[1].name, old) << "the rename is taken back first";
    ASSERT_EQ(h.s.Undo(), Step::kApplied);
    EXPECT_EQ(h.s.selectedModel, 1) << "found under the name it had";
    EXPECT_TRUE(h.At(1, 10).SamePose(before));
    EXPECT_TRUE(h.At(0, 10).SamePose(untouched));
    ASSERT_EQ(h.s.Redo(), Step::kApplied);
    ASSERT_EQ(h.s.Redo(), Step::kRestored);
    EXPECT_EQ(h.s.models[1].name, "Bee");
}

TEST(UndoHistory, AnEntryNamingNoModelGoesToTheSelectionOrIsDropped) {
    // A name the history does not know (changed outside the rename rule).
    for (bool selected : {true, false}) {
        SCOPED_TRACE(selected ? "model 2 selected" : "nothing selected");
        HistoryScene h;
        h.s.selectedModel = 1;
        h.s.currentFrame = 10;
        h.At(1, 10).position.z = 9;
        ASSERT_TRUE(h.s.RecordUndoSelected());
        h.s.models[1].name = "Renamed";
        h.s.selectedModel = selected ? 2 : kNoModel;
        h.s.currentFrame = 3;
        std::vector<Track> before;
        for (const CModel& m : h.s.models) before.push_back(m.tracks[0]);

        const Step got = h.s.Undo();
        EXPECT_FALSE(h.s.CanUndo());
        if (selected) {
            EXPECT_EQ(got, Step::kApplied);
            EXPECT_EQ(h.s.selectedModel, 2);
            EXPECT_EQ(h.At(2, 10).position.z, 9) << "applied to the selected model";
            EXPECT_EQ(h.s.currentFrame, 10);
            EXPECT_TRUE(h.s.CanRedo());
        } else {
            EXPECT_EQ(got, Step::kDropped);
            EXPECT_EQ(h.s.selectedModel, kNoModel);
            EXPECT_EQ(h.s.currentFrame, 3);
            EXPECT_FALSE(h.s.CanRedo());
            for (size_t m = 0; m < before.size(); ++m)
                for (size_t f = 0; f < before[m].size(); ++f)
                    EXPECT_TRUE(h.s.models[m].tracks[0][f].SamePose(before[m][f])) << m << ":" << f;
        }
    }
}

TEST(UndoHistory, AParentLinkThatWouldLoopIsNotRestored) {
    // A <- B <- C. An entry of C (parent B) lands on A once C's name is gone: A under B would
    // close a loop, so A keeps its link.
    HistoryScene h;
    h.s.models[1].parentIndex = 0;
    h.s.models[2].parentIndex = 1;
    h.s.RefreshParentNames();
    h.s.selectedModel = 2;
    ASSERT_TRUE(h.s.RecordUndoSelected());
    h.s.models[2].name = "Gone";
    h.s.selectedModel = 0;
    ASSERT_EQ(h.s.Undo(), Step::kApplied);
    EXPECT_EQ(h.s.selectedModel, 0);
    EXPECT_EQ(h.s.models[0].parentIndex, kNoModel);

    // A link to itself or past the list is refused as well.
    for (int parent : {0, 3}) {
        h.s.undoNames = {"A"};
        h.s.undoParents = {parent};
        h.s.undoFrames = {0};
        h.s.undoPoses = {CAnimation()};
        h.s.undoAnimations = {0};
        ASSERT_EQ(h.s.Undo(), Step::kApplied);
        EXPECT_EQ(h.s.models[0].parentIndex, kNoModel) << parent;
    }
}

TEST(UndoHistory, AnEntryOfALongerAnimationKeepsTheFrameInTheCurrentOne) {
    HistoryScene h(1, {61, 101});
    ASSERT_TRUE(h.s.SelectAnimation(1));
    h.s.currentFrame = 80;
    const CAnimation before = h.At(0, 80, 1);
    ASSERT_TRUE(h.s.AddKey(false, 80));
    ASSERT_TRUE(h.s.SelectAnimation(0));
    ASSERT_EQ(h.s.Undo(), Step::kApplied);
    EXPECT_TRUE(h.At(0, 80, 1).SamePose(before)) << "the entry's own animation";
    EXPECT_EQ(h.s.currentAnimation, 0) << "the current animation does not change";
    EXPECT_EQ(h.s.currentFrame, 60) << "kept inside the current animation";
}

TEST(UndoHistory, UndoRebuildsTheSelectedOutline) {
    HistoryScene h;
    h.s.selectedModel = 1;
    ASSERT_TRUE(h.s.AddKey(false, 4));
    h.s.models[1].boxLines = {};
    ASSERT_EQ(h.s.Undo(), Step::kApplied);
    EXPECT_EQ(h.s.models[1].boxLines[0].x, 2.0f) << "first outline vertex is boundsMax";
    EXPECT_EQ(h.s.models[1].boxLines[1].x, -1.0f);
}

TEST(UndoHistory, NothingToDoOrToRecord) {
    HistoryScene empty(0, {61});
    empty.s.undoNames = {"A"};
    empty.s.undoParents = {kNoModel};
    empty.s.undoFrames = {1};
    empty.s.undoPoses = {CAnimation()};
    empty.s.undoAnimations = {0};
    EXPECT_EQ(empty.s.Undo(), Step::kNothing) << "no models";
    EXPECT_TRUE(empty.s.CanUndo());

    HistoryScene h;
    EXPECT_EQ(h.s.Undo(), Step::kNothing);
    EXPECT_EQ(h.s.Redo(), Step::kNothing);
    EXPECT_FALSE(h.s.RecordUndo(3, 0)) << "model past the list";
    EXPECT_FALSE(h.s.RecordUndo(-1, 0));
    EXPECT_FALSE(h.s.RecordUndo(0, -1)) << "negative frame";
    EXPECT_FALSE(h.s.RecordUndo(0, 61)) << "beyond the last frame";
    h.s.selectedModel = kNoModel;
    EXPECT_FALSE(h.s.RecordUndoSelected());
    EXPECT_FALSE(h.s.CanUndo());
}

TEST(UndoHistory, ListsOfUnequalLengthAreReadAsTheirCompleteEntries) {
    HistoryScene h;
    ASSERT_TRUE(h.s.RecordUndo(0, 5));
    h.s.undoNames.push_back("B");  // a stray name without the other four parts
    ASSERT_EQ(h.s.Undo(), Step::kApplied);
    EXPECT_EQ(h.s.selectedModel, 0) << "the complete entry, not the stray name";
    EXPECT_FALSE(h.s.CanUndo());
    EXPECT_TRUE(h.s.undoNames.empty());
}

}  // namespace

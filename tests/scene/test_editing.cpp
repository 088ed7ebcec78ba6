// Editing operations: key frames, frame ranges, the two clipboards, the animation list and the
// rename rules.
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "scene/Scene.h"

namespace {

// Keeps every ShowMessage call in order as id and text; tests compare the whole list, so an extra
// or missing message fails.
class RecordingHost : public CHost {
public:
    void ShowMessage(int stringId, const std::string& text) override { messages.emplace_back(stringId, text); }
    // A folder path not expected to exist, so nothing is found under it.
    std::string ProgramFolder() override { return "/nonexistent-program-folder/"; }
    std::vector<std::pair<int, std::string>> messages;
};

using Message = std::pair<int, std::string>;
// The messages the tests expect, as id and text pairs in the form the host records them.
const Message kOutOfRange{kMsgFixedText, kTextFrameOutOfRange};
const Message kSelectModel{kMsgSelectModel, kTextSelectModel};
const Message kSameName{kMsgSameName, kTextSameName};

// Every record tells where it came from: x = 100000·animation + 1000·model + frame, and y is
// the frame. Only frame 0 is a key.
float Origin(int animation, int model, int frame) {
    // Example: animation 1, model 2, frame 3 gives 100000 + 2000 + 3 = 102003.
    return static_cast<float>(100000 * animation + 1000 * model + frame);
}

// A scene of `models` models (M0, M1, ...) with one track per entry of `lengths`, animation 0
// current, model 0 selected, Hermite on.
struct EditScene {
    // Declared before the scene, so it exists before the constructor stores its address in the
    // scene.
    RecordingHost host;
    CQuorvane s;

    explicit EditScene(int models = 3, std::vector<int> lengths = {61}) {
        s.host = &host;
        // Clears any names the scene already holds, so the name list matches the tracks built
        // below.
        s.animationNames.clear();
        for (size_t a = 0; a < lengths.size(); ++a) s.animationNames.push_back("Animation_" + std::to_string(a));
        s.animationCount = static_cast<int>(lengths.size());
        for (int m = 0; m < models; ++m) {
            CModel& mod = s.models.emplace_back();
            mod.name = "M" + std::to_string(m);
            for (size_t a = 0; a < lengths.size(); ++a) {
                // Each model gets one track per animation, with every record stamped by Origin and
                // rotation.y holding the frame number.
                Track t(static_cast<size_t>(lengths[a]));
                for (int f = 0; f < lengths[a]; ++f) {
                    t[f].position.x = Origin(static_cast<int>(a), m, f);
                    t[f].rotation.y = static_cast<float>(f);
                }
                // An empty track, from a length of 0, gets no key.
                if (!t.empty()) t[0].key = 1;
                mod.tracks.push_back(std::move(t));
            }
        }
        s.currentAnimation = 0;
        // Without any animation the range defaults to frames 0 to 60.
        s.lastFrame = lengths.empty() ? 60 : lengths[0] - 1;
        s.previousLastFrame = s.lastFrame;
        s.currentFrame = 0;
        // With no models there is nothing to select.
        s.selectedModel = models > 0 ? 0 : kNoModel;
    }

    // A negative animation means the current one.
    CAnimation& At(int model, int frame, int animation = -1) {
        CAnimation* r = RecordAt(s.models[model], animation < 0 ? s.currentAnimation : animation, frame);
        // A frame outside the track throws, so the test fails cleanly instead of dereferencing
        // null.
        if (!r) throw std::out_of_range("no record at that frame");
        return *r;
    }
    // Makes the frame a key that holds position.x = x.
    void Key(int model, int frame, float x) {
        At(model, frame).position.x = x;
        At(model, frame).key = 1;
    }
    // A copy of every model's tracks, used as a before/after snapshot.
    std::vector<std::vector<Track>> Tracks() const {
        std::vector<std::vector<Track>> out;
        for (const CModel& m : s.models) out.push_back(m.tracks);
        return out;
    }
    // Fakes one undo entry and mirrors it into redo, so both CanUndo and CanRedo start true; a
    // test can then see whether an edit clears redo and keeps the history. The five undo vectors
    // grow together and keep equal lengths.
    void PushHistory() {
        s.undoNames.push_back("M0");
        s.undoParents.push_back(kNoModel);
        s.undoFrames.push_back(1);
        s.undoPoses.emplace_back();
        s.undoAnimations.push_back(0);
        s.redoNames = s.undoNames;
        s.redoParents = s.undoParents;
        s.redoFrames = s.undoFrames;
        s.redoPoses = s.undoPoses;
        s.redoAnimations = s.undoAnimations;
    }
};

// Equal only when every level has the same size and each pair of records matches under SamePose.
bool SameTracks(const std::vector<std::vector<Track>>& a, const std::vector<std::vector<Track>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t m = 0; m < a.size(); ++m) {
        if (a[m].size() != b[m].size()) return false;
        for (size_t t = 0; t < a[m].size(); ++t) {
            if (a[m][t].size() != b[m][t].size()) return false;
            for (size_t f = 0; f < a[m][t].size(); ++f)
                if (!a[m][t][f].SamePose(b[m][t][f])) return false;
        }
    }
    return true;
}

// Frame numbers of the key records, in ascending order.
std::vector<int> KeysOf(const Track& t) {
    std::vector<int> out;
    for (int f = 0; f < static_cast<int>(t.size()); ++f)
        if (t[f].key) out.push_back(f);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Key frames

TEST(KeyFrames, AddKeyTakesTheShownPoseAndDerivesLinearlyInHermiteMode) {
    EditScene e;
    // Key at 60 holding x 0, so frame 30 lies between two keys.
    e.Key(0, 60, 0);
    e.At(0, 0).position.x = 0;
    e.At(0, 10).position.x = 40;  // the pose shown now, not a key
    e.s.currentFrame = 10;
    // Snapshot taken so the check below can show that only the edited model changes.
    const auto others = e.Tracks();
    // The pose at 30 before the edit, which the undo entry must hold.
    const CAnimation before30 = e.At(0, 30);

    // The shown pose is the one at currentFrame 10, so the new key at 30 takes x 40.
    ASSERT_TRUE(e.s.AddKey(false, 30));
    EXPECT_EQ(e.At(0, 30).position.x, 40);
    EXPECT_EQ(e.At(0, 30).key, 1);
    // Linear between keys 0 (x 0) and 30 (x 40): frame 15 is 20 (the Hermite rule gives 22.5).
    EXPECT_FLOAT_EQ(e.At(0, 15).position.x, 20);
    // Between the new key at 30 (x 40) and the key at 60 (x 0) the midpoint 45 is 20.
    EXPECT_FLOAT_EQ(e.At(0, 45).position.x, 20);
    EXPECT_EQ(e.s.hermite, 1) << "the mode itself is not touched";
    // Models 1 and 2 must keep every record unchanged.
    for (int m = 1; m < 3; ++m) EXPECT_TRUE(SameTracks({others[m]}, {e.s.models[m].tracks})) << "model " << m;

    // One undo entry per keyed model, holding its frame, name, former pose and animation.
    ASSERT_EQ(e.s.undoFrames, std::vector<int>{30});
    EXPECT_EQ(e.s.undoNames, std::vector<std::string>{"M0"});
    EXPECT_TRUE(e.s.undoPoses[0].SamePose(before30));
    EXPECT_EQ(e.s.undoAnimations, std::vector<int>{0});
}

TEST(KeyFrames, AllModelsKeyEveryModelWithOneEntryEach) {
    EditScene e;
    // The shown frame is 20, so each model's key copies its own pose there.
    e.s.currentFrame = 20;
    ASSERT_TRUE(e.s.AddKey(true, 20));
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(KeysOf(e.s.models[m].tracks[0]), (std::vector<int>{0, 20})) << m;
        // Linear from key 0 to key 20, then held.
        EXPECT_FLOAT_EQ(e.At(m, 10).position.x, Origin(0, m, 0) + 10) << m;
        EXPECT_FLOAT_EQ(e.At(m, 40).position.x, Origin(0, m, 20)) << m;
    }
    EXPECT_EQ(e.s.undoNames, (std::vector<std::string>{"M0", "M1", "M2"}));

    ASSERT_TRUE(e.s.DeleteKey(true, 20));
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(KeysOf(e.s.models[m].tracks[0]), std::vector<int>{0}) << m;
        EXPECT_FLOAT_EQ(e.At(m, 20).position.x, Origin(0, m, 0)) << "re-derived from the one key left";
    }
    // Three entries from adding and three from deleting, all at frame 20.
    EXPECT_EQ(e.s.undoFrames, (std::vector<int>{20, 20, 20, 20, 20, 20}));
}

TEST(KeyFrames, RefusedArgumentsChangeNothing) {
    // Each case breaks one rule; a refusal must change nothing, record no step and show no
    // message.
    struct Case {
        const char* what;
        bool add;
        bool all;
        int frame;
        int selected;
    } cases[] = {
        {"add, no selection", true, false, 5, kNoModel},
        {"add, selection past the list", true, true, 5, 3},
        {"add, negative frame", true, false, -1, 0},
        {"add, beyond the last frame", true, true, 61, 0},
        {"delete at frame 0", false, false, 0, 0},
        {"delete at frame 0, all models", false, true, 0, 0},
        {"delete, beyond the last frame", false, false, 61, 0},
        {"delete, no selection", false, true, 5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditScene e;
        // A key at 5 exists, so a refused deletion is due to the arguments and not to a missing
        // key.
        e.At(0, 5).key = 1;
        e.s.selectedModel = c.selected;
        const auto before = e.Tracks();
        const bool done = c.add ? e.s.AddKey(c.all, c.frame) : e.s.DeleteKey(c.all, c.frame);
        EXPECT_FALSE(done);
        EXPECT_TRUE(SameTracks(before, e.Tracks()));
        EXPECT_FALSE(e.s.CanUndo());
        EXPECT_TRUE(e.host.messages.empty());
    }
}

TEST(KeyFrames, ShortTracksGrowForAKeyAndAreLeftAloneByADeletion) {
    // Model 1 was imported while animation 0 was current: its track of animation 1 is empty.
    EditScene e(2, {61, 31});
    // Model 1 has no records at all in animation 1.
    e.s.models[1].tracks[1].clear();
    ASSERT_TRUE(e.s.SelectAnimation(1));
    ASSERT_EQ(e.s.lastFrame, 30);

    // True although model 1 has no record at frame 12; the deletion goes ahead for the models that
    // have one.
    EXPECT_TRUE(e.s.DeleteKey(true, 12));
    EXPECT_TRUE(e.s.models[1].tracks[1].empty()) << "no key there to clear";
    // Only M0 has a record at frame 12, so only it gets an undo entry.
    EXPECT_EQ(e.s.undoNames, std::vector<std::string>{"M0"});

    e.s.currentFrame = 12;
    EXPECT_TRUE(e.s.AddKey(true, 12));
    const Track& grown = e.s.models[1].tracks[1];
    // The empty track is lengthened to lastFrame + 1 = 31 before the key is set.
    ASSERT_EQ(grown.size(), 31u) << "lengthened to the animation's length";
    EXPECT_EQ(KeysOf(grown), (std::vector<int>{0, 12}));
    EXPECT_TRUE(grown[12].SamePose([] {
        CAnimation k;
        k.key = 1;
        return k;
    }())) << "the key holds the reset pose that was shown";
    // Growing one animation's track leaves the track of animation 0 at its 61 frames.
    EXPECT_EQ(e.s.models[1].tracks[0].size(), 61u) << "other animations keep their tracks";
}

// ---------------------------------------------------------------------------------------------
// Deleting and inserting frames

TEST(FrameRanges, DeleteMovesLaterFramesDownInTheCurrentAnimationOnly) {
    EditScene e(3, {61, 61});
    // Linear mode, so the derived values below are plain interpolation.
    e.s.hermite = 0;
    for (int m = 0; m < 3; ++m) {
        e.Key(m, 21, Origin(0, m, 21));
        e.Key(m, 40, Origin(0, m, 40));
        e.Key(m, 60, Origin(0, m, 60));
    }
    // Derived beforehand, so that only the deletion can change the other animation.
    e.s.DeriveAll();
    // Snapshot of animation 1, which the deletion must not touch.
    const Track otherAnimation = e.s.models[1].tracks[1];
    e.s.currentFrame = 33;
    e.PushHistory();

    // Frames 10 to 20 are 11 frames, so 61 become 50 and the keys at 21, 40 and 60 move to 10, 29
    // and 49.
    ASSERT_TRUE(e.s.DeleteFrames(10, 20));
    for (int m = 0; m < 3; ++m) {
        const Track& t = e.s.models[m].tracks[0];
        ASSERT_EQ(t.size(), 50u) << m;
        EXPECT_EQ(t[10].position.x, Origin(0, m, 21)) << "record 21 is now frame 10";
        EXPECT_EQ(KeysOf(t), (std::vector<int>{0, 10, 29, 49})) << m;
    }
    EXPECT_TRUE(SameTracks({{otherAnimation}}, {{e.s.models[1].tracks[1]}}));
    EXPECT_EQ(e.s.lastFrame, 49);
    EXPECT_EQ(e.s.previousLastFrame, 60) << "unchanged";
    // The shown frame returns to 0 after the deletion.
    EXPECT_EQ(e.s.currentFrame, 0);
    ASSERT_TRUE(e.s.CanUndo());
    // The front label is not the per-pose kind, so the deletion is stored as a whole-document
    // step.
    EXPECT_NE(e.s.UndoLabels().front(), kStepPose) << "the edit is one whole-document step";
    EXPECT_FALSE(e.s.CanRedo());
    // Derived: linear from key 0 (x 0 for model 0) to the moved key at 10 (x 21).
    EXPECT_FLOAT_EQ(e.At(0, 5).position.x, 10.5f);
}

TEST(FrameRanges, DeletingFromFrameZeroCanLeaveNoKeyThere) {
    EditScene e(1);
    e.Key(0, 30, 7);
    // Frames 0 to 5 are 6 frames: the key at 30 moves to 24 and lastFrame drops from 60 to 54.
    ASSERT_TRUE(e.s.DeleteFrames(0, 5));
    EXPECT_EQ(KeysOf(e.s.models[0].tracks[0]), std::vector<int>{24});
    EXPECT_EQ(e.s.lastFrame, 54);
    // Removing frames 0 to 30 of 55 leaves 24; the key at 24 lies in the range and goes too.
    ASSERT_TRUE(e.s.DeleteFrames(0, 30)) << "every key may go as long as a frame remains";
    EXPECT_TRUE(KeysOf(e.s.models[0].tracks[0]).empty());
    EXPECT_EQ(e.s.models[0].tracks[0].size(), 24u);
}

// Every refusal must show the out-of-range message once and leave tracks, range, shown frame and
// history as they were.
TEST(FrameRanges, RefusedDeletionsShowTheMessageAndChangeNothing) {
    struct Case {
        const char* what;
        int models;
        int first, last;
    } cases[] = {
        {"every frame", 2, 0, 60},       {"negative first", 2, -1, 3},  {"first after last", 2, 5, 4},
        {"last beyond lastFrame", 2, 3, 61}, {"far beyond", 2, 10, INT_MAX}, {"every frame, no models", 0, 0, 60},
        {"extreme values", 2, INT_MIN, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditScene e(c.models);
        e.s.currentFrame = 7;
        // History is filled first so that a refusal can be seen to keep it.
        e.PushHistory();
        const auto before = e.Tracks();
        EXPECT_FALSE(e.s.DeleteFrames(c.first, c.last));
        EXPECT_EQ(e.host.messages, std::vector<Message>{kOutOfRange});
        EXPECT_TRUE(SameTracks(before, e.Tracks()));
        EXPECT_EQ(e.s.lastFrame, 60);
        EXPECT_EQ(e.s.currentFrame, 7);
        EXPECT_TRUE(e.s.CanUndo()) << "the history stays";
    }
}

TEST(FrameRanges, TheFirstModelsTrackDecidesWhatMustRemain) {
    // The animation's length is read from the first model; a range that would empty its track
    // is refused even when lastFrame says otherwise.
    EditScene e(2);
    // The first model now has frames 0 to 10 only, so deleting 0 to 10 would empty it.
    e.s.models[0].tracks[0].resize(11);
    EXPECT_FALSE(e.s.DeleteFrames(0, 10));
    // The refusal leaves the second model untouched too.
    EXPECT_EQ(e.s.models[1].tracks[0].size(), 61u);
    // Without models only the frame range counts.
    EditScene empty(0);
    // Removing frames 0 to 59 of 61 leaves one frame, so lastFrame becomes 0.
    EXPECT_TRUE(empty.s.DeleteFrames(0, 59));
    EXPECT_EQ(empty.s.lastFrame, 0);
}

TEST(FrameRanges, DeleteTakesFromAShortTrackOnlyTheFramesItHolds) {
    EditScene e(3);
    // Tracks of 61, 15 and 5 frames.
    e.s.models[1].tracks[0].resize(15);
    e.s.models[2].tracks[0].resize(5);
    // Model 1 holds frames 10 to 14 of the range and drops to 10; model 2 ends before frame 10 and
    // keeps all 5.
    ASSERT_TRUE(e.s.DeleteFrames(10, 20));
    EXPECT_EQ(e.s.models[0].tracks[0].size(), 50u);
    EXPECT_EQ(e.s.models[1].tracks[0].size(), 10u);
    EXPECT_EQ(e.s.models[2].tracks[0].size(), 5u);
}

TEST(FrameRanges, InsertOpensResetFramesThatTheKeysAroundThemFill) {
    EditScene e(2, {61, 61});
    // Linear mode, so the values checked below are interpolated.
    e.s.hermite = 0;
    for (int m = 0; m < 2; ++m) {
        e.At(m, 0).position.x = 0;
        e.Key(m, 11, 110);
        e.Key(m, 40, 400);
    }
    // Derived beforehand so that only the insertion could change animation 1.
    e.s.DeriveAll();
    const Track otherAnimation = e.s.models[0].tracks[1];
    e.s.currentFrame = 12;
    e.PushHistory();

    // Five frames after frame 10: 61 become 66, and the keys at 11 and 40 move to 16 and 45.
    ASSERT_TRUE(e.s.InsertFrames(10, 5));
    EXPECT_EQ(e.s.lastFrame, 65);
    // Unlike a deletion, an insertion sets previousLastFrame to the new last frame as well.
    EXPECT_EQ(e.s.previousLastFrame, 65);
    EXPECT_EQ(e.s.currentFrame, 0);
    ASSERT_TRUE(e.s.CanUndo());
    EXPECT_NE(e.s.UndoLabels().front(), kStepPose) << "the edit is one whole-document step";
    EXPECT_FALSE(e.s.CanRedo());
    for (int m = 0; m < 2; ++m) {
        const Track& t = e.s.models[m].tracks[0];
        ASSERT_EQ(t.size(), 66u);
        EXPECT_EQ(KeysOf(t), (std::vector<int>{0, 16, 45})) << "keys after frame 10 moved by 5";
        EXPECT_EQ(t[16].position.x, 110);
        EXPECT_EQ(t[45].position.x, 400);
        // The inserted frames are no keys and take the values between the keys at 0 and 16.
        for (int f = 11; f <= 15; ++f) {
            EXPECT_EQ(t[f].key, 0);
            // The formula equals 110·f/16; frame 11, for example, is 75.625.
            EXPECT_FLOAT_EQ(t[f].position.x, 110.0f - (110.0f * (16 - f)) / 16.0f) << "frame " << f;
        }
    }
    EXPECT_TRUE(SameTracks({{otherAnimation}}, {{e.s.models[0].tracks[1]}}));
}

TEST(FrameRanges, InsertNothingAtTheEndStillDerivesAndRecordsAStep) {
    EditScene e(1);
    e.s.hermite = 0;
    e.Key(0, 30, 5000);
    e.PushHistory();
    // A count of 0 at the last frame inserts nothing, yet the call succeeds.
    ASSERT_TRUE(e.s.InsertFrames(60, 0));
    EXPECT_EQ(e.s.lastFrame, 60);
    EXPECT_EQ(e.s.models[0].tracks[0].size(), 61u);
    // The key at 0 holds x 0 and the key at 30 holds 5000, so frame 15 is derived as 2500.
    EXPECT_FLOAT_EQ(e.At(0, 15).position.x, 2500) << "re-derived";
    ASSERT_TRUE(e.s.CanUndo());
    EXPECT_NE(e.s.UndoLabels().front(), kStepPose) << "the edit is one whole-document step";
}

TEST(FrameRanges, InsertGivesShortTracksTheFullLength) {
    EditScene e(2);
    e.s.models[1].tracks[0].clear();
    // One frame more makes 62 records; the cleared track is filled to that length with a key at 0
    // only.
    ASSERT_TRUE(e.s.InsertFrames(0, 1));
    EXPECT_EQ(e.s.models[1].tracks[0].size(), 62u);
    EXPECT_EQ(KeysOf(e.s.models[1].tracks[0]), std::vector<int>{0});
}

// Each refusal must show the out-of-range message and leave tracks, range and history as they
// were.
TEST(FrameRanges, RefusedInsertionsAllocateNothing) {
    struct Case {
        const char* what;
        int models;
        int after, count;
    } cases[] = {
        {"negative position", 2, -1, 1},
        {"position beyond lastFrame", 2, 61, 1},
        {"negative count", 2, 0, -1},
        {"count that overflows", 2, 60, INT_MAX},
        {"one animation longer than a million frames", 1, 0, 1'000'000},
        {"more records than a project may hold", 30, 0, 700'000},
        {"too long even without models", 0, 0, 1'000'000},
    };
    // In the records case, 30 models times 700061 frames each make 21001830 records, which the
    // call must refuse.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditScene e(c.models);
        e.PushHistory();
        const auto before = e.Tracks();
        EXPECT_FALSE(e.s.InsertFrames(c.after, c.count));
        EXPECT_EQ(e.host.messages, std::vector<Message>{kOutOfRange});
        EXPECT_TRUE(SameTracks(before, e.Tracks()));
        EXPECT_EQ(e.s.lastFrame, 60);
        EXPECT_TRUE(e.s.CanUndo());
    }
}

// ---------------------------------------------------------------------------------------------
// Clipboards

TEST(Clipboards, WholeTrackCopiesAndPastesAsMuchAsBothHold) {
    EditScene e(2);
    e.s.selectedModel = 1;
    e.Key(1, 20, 9);
    // Copies the selected model's track of the current animation, keys included.
    ASSERT_TRUE(e.s.CopyTrack());
    ASSERT_EQ(e.s.clipboard.size(), 61u);
    EXPECT_EQ(KeysOf(e.s.clipboard), (std::vector<int>{0, 20}));

    // A 100-frame clipboard into a 61-frame track: frames 0..60 only, nothing derived.
    e.s.clipboard.resize(100);
    // Every seventh record is a key and x counts down, so any shifted or derived record would
    // show.
    for (int f = 0; f < 100; ++f) {
        e.s.clipboard[f] = CAnimation();
        e.s.clipboard[f].position.x = static_cast<float>(-f);
        e.s.clipboard[f].key = f % 7 == 0;
    }
    e.s.selectedModel = 0;
    e.s.currentFrame = 7;
    e.PushHistory();
    // The target keeps its 61 records; only the first 61 of the 100 copied ones are used.
    ASSERT_TRUE(e.s.PasteTrack());
    const Track& t = e.s.models[0].tracks[0];
    ASSERT_EQ(t.size(), 61u);
    // Each pasted record equals the clipboard's, so nothing between keys was re-derived.
    for (int f = 0; f < 61; ++f) EXPECT_TRUE(t[f].SamePose(e.s.clipboard[f])) << f;
    EXPECT_EQ(e.s.currentFrame, 7) << "paste keeps the frame";
    ASSERT_TRUE(e.s.CanUndo());
    EXPECT_NE(e.s.UndoLabels().front(), kStepPose) << "the edit is one whole-document step";
    EXPECT_FALSE(e.s.CanRedo());
}

TEST(Clipboards, EmptyClipboardStillRecordsAStep) {
    EditScene e(1);
    e.s.clipboard.clear();
    e.PushHistory();
    const auto before = e.Tracks();
    // An empty clipboard changes no record, yet the paste succeeds and records a step.
    ASSERT_TRUE(e.s.PasteTrack());
    EXPECT_TRUE(SameTracks(before, e.Tracks()));
    ASSERT_TRUE(e.s.CanUndo());
    EXPECT_NE(e.s.UndoLabels().front(), kStepPose) << "the edit is one whole-document step";
}

TEST(Clipboards, WholeTrackWithoutSelectionAsksForAModel) {
    for (bool paste : {false, true}) {
        SCOPED_TRACE(paste ? "paste" : "copy");
        EditScene e(2);
        e.s.selectedModel = kNoModel;
        // A non-empty clipboard, so a copy that wrongly went ahead would change its size.
        e.s.clipboard.resize(3);
        e.PushHistory();
        const auto before = e.Tracks();
        EXPECT_FALSE(paste ? e.s.PasteTrack() : e.s.CopyTrack());
        // Exactly one message asking for a model, for copy and for paste alike.
        EXPECT_EQ(e.host.messages, std::vector<Message>{kSelectModel});
        EXPECT_EQ(e.s.clipboard.size(), 3u);
        EXPECT_TRUE(SameTracks(before, e.Tracks()));
        EXPECT_TRUE(e.s.CanUndo());
    }
}

TEST(Clipboards, PasteIntoAnEmptyTrackGivesItTheAnimationsLength) {
    EditScene e(2);
    e.s.selectedModel = 1;
    e.s.models[1].tracks[0].clear();
    // The source track is 61 records long with a key at 0.
    e.s.clipboard = e.s.models[0].tracks[0];
    ASSERT_TRUE(e.s.PasteTrack());
    // The cleared track becomes a full copy of the clipboard.
    EXPECT_TRUE(SameTracks({{e.s.models[0].tracks[0]}}, {{e.s.models[1].tracks[0]}}));
}

TEST(Clipboards, CurrentFramePairsModelsByIndexAndCarriesTheKeyFlag) {
    EditScene e(3);
    e.s.currentFrame = 10;
    // Each model stores its own pose at frame 10 in its copiedPose.
    e.s.CopyCurrentFrame();
    // Frame 20 is a key in every model before the paste.
    for (int m = 0; m < 3; ++m) e.At(m, 20).key = 1;
    e.s.currentFrame = 20;
    ASSERT_TRUE(e.s.PasteCurrentFrame());
    for (int m = 0; m < 3; ++m) {
        // Model m receives model m's own copied pose, so for model 2 frame 20 holds 2000 + 10 =
        // 2010.
        EXPECT_EQ(e.At(m, 20).position.x, Origin(0, m, 10)) << m;
        EXPECT_EQ(e.At(m, 20).key, 0) << "a non-key pose pasted onto a key removes the key";
        EXPECT_EQ(e.At(m, 21).position.x, Origin(0, m, 21)) << "nothing derived";
    }
    // The scene started with no history, so the paste added none.
    EXPECT_FALSE(e.s.CanUndo()) << "no undo step";
}

TEST(Clipboards, CurrentFrameOfAShortTrackIsTheResetPose) {
    EditScene e(2);
    // Model 1 has only frames 0 to 4, so it has no record at frame 10.
    e.s.models[1].tracks[0].resize(5);
    // A non-default value, so the copy is seen to overwrite it.
    e.s.models[1].copiedPose.position.x = 77;
    e.s.currentFrame = 10;
    e.s.CopyCurrentFrame();
    // With no record at frame 10, the copy gives the reset pose.
    EXPECT_TRUE(e.s.models[1].copiedPose.SamePose(CAnimation())) << "what the viewport shows there";
    EXPECT_EQ(e.s.models[0].copiedPose.position.x, Origin(0, 0, 10));
}

// ---------------------------------------------------------------------------------------------
// Animation list

TEST(Animations, AddTakesTheFirstFreeNameAndTheCurrentLength) {
    EditScene e(2, {41, 11});
    // Animation_1 is the first automatic name not in the list.
    e.s.animationNames = {"Animation_0", "Animation_2"};
    // The current animation spans frames 0 to 40, so new tracks get 41 records.
    e.s.lastFrame = 40;
    e.s.currentFrame = 9;
    e.PushHistory();
    ASSERT_TRUE(e.s.AddAnimation());
    EXPECT_EQ(e.s.animationNames, (std::vector<std::string>{"Animation_0", "Animation_2", "Animation_1"}));
    EXPECT_EQ(e.s.currentAnimation, 2);
    EXPECT_EQ(e.s.animationCount, 3);
    EXPECT_EQ(e.s.currentFrame, 0);
    ASSERT_TRUE(e.s.CanUndo());
    EXPECT_NE(e.s.UndoLabels().front(), kStepPose) << "the edit is one whole-document step";
    for (const CModel& m : e.s.models) {
        ASSERT_EQ(m.tracks.size(), 3u);
        ASSERT_EQ(m.tracks[2].size(), 41u) << "the length of the animation that was current";
        EXPECT_EQ(KeysOf(m.tracks[2]), std::vector<int>{0});
        // New records hold the reset pose, with x 0.
        for (const CAnimation& r : m.tracks[2]) EXPECT_EQ(r.position.x, 0);
        // The existing animation 1 keeps its 11 records.
        EXPECT_EQ(m.tracks[1].size(), 11u);
    }
}

TEST(Animations, AutomaticNamesCompareExactly) {
    EditScene e(1);
    // A lower-case name does not take Animation_0; unlike renames, automatic names compare with
    // case.
    e.s.animationNames = {"animation_0"};
    ASSERT_TRUE(e.s.AddAnimation());
    EXPECT_EQ(e.s.animationNames.back(), "Animation_0");
}

TEST(Animations, DuplicateCopiesTheCurrentTrackUnderANewName) {
    EditScene e(3, {61, 21});
    e.s.animationNames = {"walk", "run"};
    e.s.currentAnimation = 1;
    e.s.lastFrame = 20;
    // A key in the source track, so the copy is seen to carry it.
    e.At(2, 7, 1).key = 1;
    e.s.currentFrame = 5;
    ASSERT_TRUE(e.s.DuplicateAnimation());
    EXPECT_EQ(e.s.animationNames, (std::vector<std::string>{"walk", "run", "Animation_0"}));
    EXPECT_EQ(e.s.currentAnimation, 1) << "the current animation does not change";
    EXPECT_EQ(e.s.animationCount, 3);
    EXPECT_EQ(e.s.currentFrame, 0);
    for (const CModel& m : e.s.models) {
        ASSERT_EQ(m.tracks.size(), 3u);
        // The new track is an exact copy of the current one, for every model.
        EXPECT_TRUE(SameTracks({{m.tracks[1]}}, {{m.tracks[2]}}));
    }
}

TEST(Animations, NoModelsNoChange) {
    EditScene e(0);
    const auto names = e.s.animationNames;
    EXPECT_FALSE(e.s.AddAnimation());
    EXPECT_FALSE(e.s.DuplicateAnimation());
    // Without models even deleting animation 0 is refused.
    EXPECT_FALSE(e.s.DeleteAnimation(0));
    EXPECT_EQ(e.s.animationNames, names);
}

TEST(Animations, AllAutomaticNamesTakenAddsNothing) {
    EditScene e(1);
    e.s.animationNames.clear();
    // Every name from Animation_0 to Animation_19999 is taken.
    for (int n = 0; n < 20000; ++n) e.s.animationNames.push_back("Animation_" + std::to_string(n));
    e.s.animationCount = 20000;
    e.s.models[0].tracks.resize(20000);
    // With no name left, both calls refuse and nothing grows.
    EXPECT_FALSE(e.s.AddAnimation());
    EXPECT_FALSE(e.s.DuplicateAnimation());
    EXPECT_EQ(e.s.animationNames.size(), 20000u);
    EXPECT_EQ(e.s.models[0].tracks.size(), 20000u);
}

TEST(Animations, DeletingTheOnlyAnimationLeavesAFreshOne) {
    EditScene e(2, {31});
    e.s.animationNames = {"walk"};
    // A key at 10 that the fresh animation must not keep.
    e.Key(0, 10, 5);
    ASSERT_TRUE(e.s.DeleteAnimation(0));
    EXPECT_EQ(e.s.animationNames, std::vector<std::string>{"Animation_0"});
    EXPECT_EQ(e.s.currentAnimation, 0);
    // The fresh animation keeps the length of the deleted one, 31 frames.
    EXPECT_EQ(e.s.lastFrame, 30);
    for (const CModel& m : e.s.models) {
        ASSERT_EQ(m.tracks.size(), 1u);
        ASSERT_EQ(m.tracks[0].size(), 31u);
        EXPECT_EQ(KeysOf(m.tracks[0]), std::vector<int>{0});
        // Frame 10 returns to the reset pose.
        EXPECT_TRUE(m.tracks[0][10].SamePose(CAnimation()));
    }
}

TEST(Animations, DeleteMovesLaterTracksDownAndKeepsTheCurrentIndexInTheList) {
    // Animations of 11, 21 and 31 frames.
    struct Case {
        // Which animation is current, which is removed, and the expected current index and last
        // frame.
        const char* what;
        int current, remove;
        int wantCurrent;
        int wantLast;
    } cases[] = {
        {"the current, last animation: the new last one is current", 2, 2, 1, 20},
        {"one before the current, last one: the index stays in the list", 2, 0, 1, 30},
        {"one after the current", 0, 1, 0, 10},
        {"the current, first animation: the next one takes its index", 0, 0, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Tracks of 11, 21 and 31 frames, for last frames 10, 20 and 30.
        EditScene e(2, {11, 21, 31});
        e.s.currentAnimation = c.current;
        e.s.currentFrame = 3;
        // Example: current 2 and remove 0 leaves 21 and 31 frames; index 2 is past the list, so it
        // becomes 1, the 31-frame track, and lastFrame is 30.
        ASSERT_TRUE(e.s.DeleteAnimation(c.remove));
        EXPECT_EQ(e.s.animationCount, 2);
        EXPECT_EQ(e.s.animationNames.size(), 2u);
        EXPECT_EQ(e.s.currentAnimation, c.wantCurrent);
        EXPECT_EQ(e.s.lastFrame, c.wantLast);
        EXPECT_EQ(e.s.currentFrame, 0);
        for (const CModel& m : e.s.models) ASSERT_EQ(m.tracks.size(), 2u);
        // Tracks after the removed one moved down with their names.
        std::vector<int> lengths;
        for (const Track& t : e.s.models[1].tracks) lengths.push_back(static_cast<int>(t.size()));
        std::vector<int> want = {11, 21, 31};
        want.erase(want.begin() + c.remove);
        EXPECT_EQ(lengths, want);
        // Conforming afterwards (a last-frame change) adds no track back.
        for (CModel& m : e.s.models) e.s.ConformTracks(m, e.s.lastFrame + 1);
        for (const CModel& m : e.s.models) EXPECT_EQ(m.tracks.size(), 2u);
    }
    EditScene e(1, {11, 21});
    // Indexes outside 0..count-1 are refused.
    EXPECT_FALSE(e.s.DeleteAnimation(2));
    EXPECT_FALSE(e.s.DeleteAnimation(-1));
    EXPECT_EQ(e.s.animationNames.size(), 2u);
}

TEST(Animations, SelectSetsTheRangeFromTheFirstModel) {
    EditScene e(2, {61, 121});
    e.s.currentFrame = 40;
    // The new last frame comes from the first model's track of animation 1, with 121 records.
    ASSERT_TRUE(e.s.SelectAnimation(1));
    EXPECT_EQ(e.s.currentAnimation, 1);
    EXPECT_EQ(e.s.currentFrame, 0);
    EXPECT_EQ(e.s.lastFrame, 120);
    EXPECT_EQ(e.s.models[1].tracks[0].size(), 61u) << "nothing conformed";

    for (int bad : {-1, 2}) {
        e.s.currentFrame = 4;
        // A bad index leaves both the current animation and the shown frame as they were.
        EXPECT_FALSE(e.s.SelectAnimation(bad)) << bad;
        EXPECT_EQ(e.s.currentAnimation, 1);
        EXPECT_EQ(e.s.currentFrame, 4);
    }

    EditScene empty(0);
    empty.s.lastFrame = 10;
    // Without models the range falls back to frames 0 to 60.
    ASSERT_TRUE(empty.s.SelectAnimation(0));
    EXPECT_EQ(empty.s.lastFrame, 60);
}

// ---------------------------------------------------------------------------------------------
// Renames

TEST(Renames, NamesAreUniqueWithoutRegardToCase) {
    enum Kind { kModel, kMaterial, kAnimation };
    using R = CQuorvane::RenameResult;
    struct Case {
        const char* what;
        Kind kind;
        const char* name;
        R want;
    } cases[] = {
        {"model: another model's name in other case", kModel, "ARM", R::kNameTaken},
        {"model: its own name in other case", kModel, "BODY", R::kRenamed},
        {"model: a free name", kModel, "Torso", R::kRenamed},
        {"model: empty", kModel, "", R::kEmptyName},
        {"material: another material's name", kMaterial, "skin", R::kNameTaken},
        {"material: its own name in other case", kMaterial, "METAL", R::kRenamed},
        {"material: empty", kMaterial, "", R::kEmptyName},
        {"animation: another animation's name in other case", kAnimation, "RUN", R::kNameTaken},
        {"animation: its own name in other case", kAnimation, "Walk", R::kRenamed},
        {"animation: empty", kAnimation, "", R::kEmptyName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Model 0, material 0 and animation 0 are the items being renamed.
        EditScene e(3, {11, 11});
        e.s.models[0].name = "Body";
        e.s.models[1].name = "Arm";
        e.s.models[1].parentIndex = 0;
        // Gives model 1 its parent's name before the rename, so the check below can see that name
        // follow.
        e.s.RefreshParentNames();
        e.s.materials.resize(2);
        e.s.materials[0].name = "metal";
        e.s.materials[1].name = "Skin";
        e.s.selectedMaterial = 0;
        e.s.animationNames = {"walk", "run"};
        const auto models = e.s.models.size();

        R got = c.kind == kModel      ? e.s.RenameSelectedModel(c.name)
                : c.kind == kMaterial ? e.s.RenameSelectedMaterial(c.name)
                                      : e.s.RenameCurrentAnimation(c.name);
        EXPECT_EQ(got, c.want);
        const std::string now = c.kind == kModel      ? e.s.models[0].name
                                : c.kind == kMaterial ? e.s.materials[0].name
                                                      : e.s.animationNames[0];
        const std::string old = c.kind == kModel ? "Body" : c.kind == kMaterial ? "metal" : "walk";
        // A refused rename keeps the old name.
        EXPECT_EQ(now, c.want == R::kRenamed ? std::string(c.name) : old);
        EXPECT_EQ(e.host.messages,
                  c.want == R::kNameTaken ? std::vector<Message>{kSameName} : std::vector<Message>{});
        EXPECT_EQ(e.s.models.size(), models);
        if (c.kind == kModel) EXPECT_EQ(e.s.models[1].parentName, now) << "the child's parent name follows";
    }
}

TEST(Renames, NothingToRenameWithoutASelection) {
    using R = CQuorvane::RenameResult;
    EditScene e(2);
    // No model selected, material 5 of none, and animation 3 of one.
    e.s.selectedModel = kNoModel;
    e.s.selectedMaterial = 5;
    e.s.currentAnimation = 3;
    EXPECT_EQ(e.s.RenameSelectedModel("x"), R::kNoItem);
    EXPECT_EQ(e.s.RenameSelectedMaterial("x"), R::kNoItem);
    EXPECT_EQ(e.s.RenameCurrentAnimation("x"), R::kNoItem);
    // Without a selection no rename shows a message.
    EXPECT_TRUE(e.host.messages.empty());
}

}  // namespace

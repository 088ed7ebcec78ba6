// The dope sheet and curve view without a window: rows in tree order, hit testing, the
// selection, the key edits each one undo step, and curve samples against playback's frames.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "document/DocHost.h"
#include "document/DopeSheet.h"
#include "scene/Scene.h"

namespace {

struct HintLog : CView {
    std::vector<int> hints;
    void OnUpdate(CView*, int hint) override { hints.push_back(hint); }
};

// Four models over 21 frames: lamp (hidden, top level), base > arm > hand, listed so that list
// order differs from tree order. Keys: every model at 0; arm at 5 and 10; hand at 10.
// A key's position.x is 100 * model + frame, so a moved pose can be recognised.
struct SheetFixture {
    CSilentDocHost host;
    CQuorvane s;
    CMotionDoc doc{s, host};
    HintLog log;
    CDopeSheet sheet;
    enum { kHand = 0, kLamp = 1, kArm = 2, kBase = 3 };

    SheetFixture() {
        const char* names[] = {"hand", "lamp", "arm", "base"};
        const int parents[] = {kArm, kNoModel, kBase, kNoModel};
        s.lastFrame = s.previousLastFrame = 20;
        for (int m = 0; m < 4; ++m) {
            CModel& mod = s.models.emplace_back();
            mod.name = names[m];
            mod.parentIndex = parents[m];
            mod.tracks.emplace_back(21);
        }
        s.models[kLamp].visible = 0;
        for (int m = 0; m < 4; ++m) Key(m, 0);
        Key(kArm, 5);
        Key(kArm, 10);
        Key(kHand, 10);
        s.DeriveAll();
        doc.AddView(&log);
    }
    void Key(int m, int f) {
        CAnimation& r = s.models[m].tracks[0][f];
        r.key = 1;
        r.position.x = static_cast<float>(100 * m + f);
        r.rotation.z = static_cast<float>(f * 3);
    }
    std::vector<int> Keys(int m) const { return CDopeSheet::KeyFrames(s, m); }
    const CAnimation& At(int m, int f) const { return s.models[m].tracks[0][f]; }
    // Pixel centre of (row, frame) in the default geometry.
    int X(int frame) const { return static_cast<int>(sheet.FrameToX(frame)); }
    int Y(int row) const { return sheet.RowTop(row) + sheet.rowHeight / 2; }
};

TEST(DopeSheetRows, SummaryThenTreeOrderWithDepthAndHiddenModelsMarked) {
    SheetFixture t;
    const std::vector<DopeRow> rows = CDopeSheet::Rows(t.s);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].model, kSummaryRow);
    const struct { int model, depth; bool hidden; const char* name; } expect[] = {
        {SheetFixture::kLamp, 0, true, "lamp"},
        {SheetFixture::kBase, 0, false, "base"},
        {SheetFixture::kArm, 1, false, "arm"},
        {SheetFixture::kHand, 2, false, "hand"},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i + 1].model, expect[i].model) << i;
        EXPECT_EQ(rows[i + 1].depth, expect[i].depth) << i;
        EXPECT_EQ(rows[i + 1].hidden, expect[i].hidden) << i;
        EXPECT_EQ(rows[i + 1].name, expect[i].name) << i;
    }
}

TEST(DopeSheetRows, ParentLinksThatLoopOrPointNowhereDoNotHangOrCrash) {
    SheetFixture t;
    t.s.models[SheetFixture::kBase].parentIndex = SheetFixture::kHand;  // base > arm > hand > base
    t.s.models[SheetFixture::kLamp].parentIndex = 77;
    const std::vector<DopeRow> rows = CDopeSheet::Rows(t.s);
    EXPECT_EQ(rows.size(), 1u) << "only the summary: no model is reachable from the top";
}

TEST(DopeSheetGeometry, FramesRowsAndRulerSteps) {
    CDopeSheet g;
    g.pixelsPerFrame = 10;
    g.firstFrame = 5;
    const struct { double x; int frame; } frames[] = {
        {g.nameWidth + 0.0, 5}, {g.nameWidth + 14.0, 6}, {g.nameWidth + 16.0, 7}, {0.0, 0}, {1e6, 30},
    };
    for (const auto& c : frames) EXPECT_EQ(g.FrameAtX(c.x, 30), c.frame) << c.x;
    EXPECT_EQ(g.RowAtY(g.rulerHeight - 1, 5), -1);
    EXPECT_EQ(g.RowAtY(g.rulerHeight, 5), 0);
    EXPECT_EQ(g.RowAtY(g.rulerHeight + 4 * g.rowHeight, 5), 4);
    EXPECT_EQ(g.RowAtY(g.rulerHeight + 5 * g.rowHeight, 5), -1);

    const struct { double ppf; int step; } steps[] = {{64, 1}, {20, 2}, {8, 5}, {4, 10}, {1, 50}, {0.05, 1000}};
    for (const auto& c : steps) {
        g.pixelsPerFrame = c.ppf;
        EXPECT_EQ(g.RulerStep(40), c.step) << c.ppf;
    }
}

TEST(DopeSheetGeometry, ZoomKeepsTheFrameUnderTheMouseAndStaysInBounds) {
    CDopeSheet g;
    g.firstFrame = 100;
    const double x = g.nameWidth + 80;
    const double before = g.firstFrame + (x - g.nameWidth) / g.pixelsPerFrame;
    g.ZoomAt(x, 2.0);
    EXPECT_DOUBLE_EQ(g.firstFrame + (x - g.nameWidth) / g.pixelsPerFrame, before);
    for (int i = 0; i < 100; ++i) g.ZoomAt(x, 10.0);
    EXPECT_LE(g.pixelsPerFrame, 64.0);
    for (int i = 0; i < 100; ++i) g.ZoomAt(x, 0.1);
    EXPECT_GE(g.pixelsPerFrame, 0.05);
    EXPECT_GE(g.firstFrame, 0.0);
    g.ZoomAt(x, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isfinite(g.pixelsPerFrame));
}

TEST(DopeSheetHits, KeysUnderThePointAndInABox) {
    SheetFixture t;
    const auto rows = CDopeSheet::Rows(t.s);
    using K = std::vector<KeyRef>;
    const int arm = SheetFixture::kArm, hand = SheetFixture::kHand;
    const struct { int x, y; K keys; } points[] = {
        {t.X(5), t.Y(3), {{arm, 5}}},
        {t.X(5) + t.sheet.keyRadius, t.Y(3), {{arm, 5}}},
        {t.X(5) + t.sheet.keyRadius + 1, t.Y(3), {}},
        {t.X(6), t.Y(3), {}},                     // no key there
        {t.X(5), t.Y(4), {}},                     // hand has no key at 5
        {t.X(10), t.Y(0), {{hand, 10}, {arm, 10}}},  // summary: every model's key at 10
        {t.X(10), t.sheet.rulerHeight - 2, {}},      // the ruler
        {t.X(10), t.Y(9), {}},                       // below the rows
    };
    for (const auto& c : points) EXPECT_EQ(t.sheet.KeysAt(t.s, rows, c.x, c.y), c.keys) << c.x << "," << c.y;

    // A box over the arm and hand rows from frame 4 to 10, drawn either way round.
    const K box{{hand, 10}, {arm, 5}, {arm, 10}};
    EXPECT_EQ(t.sheet.KeysIn(t.s, rows, t.X(4), t.Y(3) - 3, t.X(10) + 2, t.Y(4) + 3), box);
    EXPECT_EQ(t.sheet.KeysIn(t.s, rows, t.X(10) + 2, t.Y(4) + 3, t.X(4), t.Y(3) - 3), box);
    // Zoomed far out, several keys share a pixel column: the nearest wins.
    t.sheet.pixelsPerFrame = 0.5;
    EXPECT_EQ(t.sheet.KeysAt(t.s, rows, t.X(5), t.Y(3)), (K{{arm, 5}}));
}

TEST(DopeSheetSelection, ReplaceAddToggleAndPrune) {
    SheetFixture t;
    const int arm = SheetFixture::kArm, hand = SheetFixture::kHand;
    t.sheet.Select({{arm, 5}}, SelectMode::kReplace);
    t.sheet.Select({{arm, 10}}, SelectMode::kAdd);
    EXPECT_EQ(t.sheet.selection.size(), 2u);
    t.sheet.Select({{arm, 5}}, SelectMode::kToggle);
    EXPECT_FALSE(t.sheet.IsSelected(arm, 5));
    // A summary key toggles as a whole: partly selected turns all on, all on turns all off.
    t.sheet.Select({{hand, 10}, {arm, 10}}, SelectMode::kToggle);
    EXPECT_TRUE(t.sheet.IsSelected(hand, 10) && t.sheet.IsSelected(arm, 10));
    t.sheet.Select({{hand, 10}, {arm, 10}}, SelectMode::kToggle);
    EXPECT_TRUE(t.sheet.selection.empty());
    t.sheet.Select({{arm, 5}, {hand, 10}}, SelectMode::kReplace);
    t.s.models[arm].tracks[0][5].key = 0;
    t.sheet.Prune(t.s);
    EXPECT_EQ(t.sheet.selection, (std::set<KeyRef>{{hand, 10}}));
}

TEST(DopeSheetMove, RulesForWhereKeysMayGo) {
    const int arm = SheetFixture::kArm, hand = SheetFixture::kHand, base = SheetFixture::kBase;
    const struct { std::set<KeyRef> selected; int delta; bool allowed; int nearest; } cases[] = {
        {{{arm, 5}}, 3, true, 3},
        {{{arm, 5}}, 5, false, 4},             // onto arm's key at 10
        {{{arm, 5}}, -5, false, -4},           // onto arm's key at 0
        {{{arm, 5}, {arm, 10}}, 5, true, 5},   // 5 lands where 10 leaves
        {{{arm, 10}}, 11, false, 10},          // past the last frame
        {{{hand, 10}}, 10, true, 10},          // onto the last frame
        {{{hand, 10}, {arm, 10}}, 1, true, 1},
        {{{base, 0}}, 3, false, 0},            // frame 0 stays a key: nothing to move
        {{{base, 0}, {hand, 10}}, 2, true, 2}, // the frame-0 key stays, the other moves
        {{{arm, 6}}, 1, false, 0},             // not a key
    };
    for (const auto& c : cases) {
        SheetFixture t;
        t.sheet.selection = c.selected;
        EXPECT_EQ(t.sheet.CanMove(t.s, c.delta), c.allowed) << c.delta;
        EXPECT_EQ(t.sheet.AllowedDelta(t.s, c.delta), c.nearest) << c.delta;
        const auto before = t.s.models;
        EXPECT_EQ(t.sheet.MoveSelected(t.doc, c.delta), c.allowed);
        if (!c.allowed) {
            EXPECT_FALSE(t.doc.IsModified());
            EXPECT_TRUE(t.log.hints.empty());
            for (int m = 0; m < 4; ++m)
                for (int f = 0; f <= 20; ++f) EXPECT_TRUE(t.At(m, f).SamePose(before[m].tracks[0][f])) << m << " " << f;
        }
    }
}

TEST(DopeSheetMove, PoseTravelsRederivesMarksModifiedAndUndoes) {
    SheetFixture t;
    const int arm = SheetFixture::kArm;
    t.s.hermite = 0;
    t.s.DeriveAll();
    t.sheet.selection = {{arm, 5}};
    ASSERT_TRUE(t.sheet.MoveSelected(t.doc, 3));
    EXPECT_EQ(t.Keys(arm), (std::vector<int>{0, 8, 10}));
    EXPECT_EQ(t.At(arm, 8).position.x, 100.0f * arm + 5) << "the key keeps its pose";
    // Linear between 0 (x = 200) and 8 (x = 205): frame 4 is half way.
    EXPECT_FLOAT_EQ(t.At(arm, 4).position.x, 202.5f);
    EXPECT_FLOAT_EQ(t.At(arm, 9).position.x, (205.0f + 210.0f) / 2);
    EXPECT_EQ(t.sheet.selection, (std::set<KeyRef>{{arm, 8}}));
    EXPECT_TRUE(t.doc.IsModified());
    EXPECT_EQ(t.log.hints, std::vector<int>{kHintKeys});
    // The move is one step of the history: one undo brings the keys back.
    ASSERT_TRUE(t.doc.OnCommand(kCmdUndo));
    EXPECT_FALSE(t.doc.QueryCommand(kCmdUndo).enabled);
    EXPECT_EQ(t.Keys(arm), (std::vector<int>{0, 5, 10}));
    EXPECT_EQ(t.At(arm, 5).position.x, 100.0f * arm + 5);
}

TEST(DopeSheetMove, KeysSwappingPlacesKeepTheirOwnPoses) {
    SheetFixture t;
    const int arm = SheetFixture::kArm;
    t.sheet.selection = {{arm, 5}, {arm, 10}};
    ASSERT_TRUE(t.sheet.MoveSelected(t.doc, 5));
    EXPECT_EQ(t.Keys(arm), (std::vector<int>{0, 10, 15}));
    EXPECT_EQ(t.At(arm, 10).position.x, 100.0f * arm + 5);
    EXPECT_EQ(t.At(arm, 15).position.x, 100.0f * arm + 10);
}

TEST(DopeSheetDelete, ClearsKeysButFrameZeroAndRederives) {
    SheetFixture t;
    const int arm = SheetFixture::kArm, base = SheetFixture::kBase;
    t.s.hermite = 0;
    t.sheet.selection = {{arm, 5}, {base, 0}};
    ASSERT_TRUE(t.sheet.DeleteSelected(t.doc));
    EXPECT_EQ(t.Keys(arm), (std::vector<int>{0, 10}));
    EXPECT_EQ(t.Keys(base), (std::vector<int>{0}));
    EXPECT_FLOAT_EQ(t.At(arm, 5).position.x, 100.0f * arm + 5) << "half way from 200 to 210";
    EXPECT_TRUE(t.doc.IsModified());
    t.doc.SetModifiedFlag(false);
    t.sheet.selection = {{base, 0}};
    EXPECT_FALSE(t.sheet.DeleteSelected(t.doc));
    EXPECT_FALSE(t.doc.IsModified());
    ASSERT_TRUE(t.doc.OnCommand(kCmdUndo));
    EXPECT_EQ(t.Keys(arm), (std::vector<int>{0, 5, 10}));
}

TEST(DopeSheetPaste, KeepsRelativeTimingAtThePlayheadAndRefusesPastTheEnd) {
    SheetFixture t;
    const int arm = SheetFixture::kArm, hand = SheetFixture::kHand;
    t.sheet.selection = {{arm, 5}, {hand, 10}};
    t.sheet.CopySelected(t.s);
    t.s.currentFrame = 12;
    ASSERT_TRUE(t.sheet.PasteAtPlayhead(t.doc));
    EXPECT_EQ(t.Keys(arm), (std::vector<int>{0, 5, 10, 12}));
    EXPECT_EQ(t.Keys(hand), (std::vector<int>{0, 10, 17}));
    EXPECT_EQ(t.At(hand, 17).position.x, 100.0f * hand + 10);
    EXPECT_EQ(t.At(arm, 12).rotation.z, 15.0f);
    EXPECT_EQ(t.sheet.selection, (std::set<KeyRef>{{hand, 17}, {arm, 12}}));
    EXPECT_TRUE(t.doc.IsModified());

    // 16 + 5 > 20: nothing is written and the user is told.
    const auto before = t.s.models;
    t.doc.SetModifiedFlag(false);
    t.s.currentFrame = 16;
    EXPECT_FALSE(t.sheet.PasteAtPlayhead(t.doc));
    EXPECT_FALSE(t.doc.IsModified());
    ASSERT_FALSE(t.host.messages.empty());
    EXPECT_EQ(t.host.messages.back().second, kTextFrameOutOfRange);
    for (int m = 0; m < 4; ++m)
        for (int f = 0; f <= 20; ++f) EXPECT_TRUE(t.At(m, f).SamePose(before[m].tracks[0][f]));

    // A model renamed away no longer takes its keys; the others still do.
    t.s.models[hand].name = "claw";
    t.s.currentFrame = 1;
    ASSERT_TRUE(t.sheet.PasteAtPlayhead(t.doc));
    EXPECT_EQ(t.Keys(arm), (std::vector<int>{0, 1, 5, 10, 12}));
    EXPECT_EQ(t.Keys(hand), (std::vector<int>{0, 10, 17}));
}

TEST(DopeSheetPaste, IntoAShortTrackLengthensItFirst) {
    SheetFixture t;
    const int arm = SheetFixture::kArm, lamp = SheetFixture::kLamp;
    t.sheet.selection = {{arm, 5}};
    t.sheet.CopySelected(t.s);
    // Pasting goes by name: the lamp, with a short track, now carries the copied model's name.
    t.s.models[lamp].tracks[0].resize(3);
    t.s.models[arm].name = "old-arm";
    t.s.models[lamp].name = "arm";
    t.s.currentFrame = 9;
    ASSERT_TRUE(t.sheet.PasteAtPlayhead(t.doc));
    ASSERT_EQ(t.s.models[lamp].tracks[0].size(), 21u);
    EXPECT_EQ(t.Keys(lamp), (std::vector<int>{0, 9}));
}

TEST(DopeSheetFrame, GoToFrameKeepsInRangeAndSendsTheFrameHint) {
    SheetFixture t;
    const struct { int asked, shown; } cases[] = {{7, 7}, {-3, 0}, {99, 20}};
    for (const auto& c : cases) {
        CDopeSheet::GoToFrame(t.doc, c.asked);
        EXPECT_EQ(t.s.currentFrame, c.shown);
    }
    EXPECT_EQ(t.log.hints, (std::vector<int>{kHintFrameStep, kHintFrameStep, kHintFrameStep}));
    EXPECT_FALSE(t.doc.IsModified());
}

// The curve view must show what playback shows: the scene's own derivation, in both modes, even
// when the stored in-between frames are stale.
TEST(CurveView, SamplesEqualTheDerivedRecordsInBothModes) {
    for (int hermite : {1, 0}) {
        SheetFixture t;
        t.s.hermite = hermite;
        // A fresh key without derivation leaves the stored frames stale.
        t.Key(SheetFixture::kHand, 15);
        const int hand = SheetFixture::kHand;
        std::vector<std::vector<float>> curves;
        for (int c = 0; c < kChannelCount; ++c) curves.push_back(CurveSamples(t.s, hand, c));
        t.s.DeriveAll();
        for (int c = 0; c < kChannelCount; ++c) {
            ASSERT_EQ(curves[c].size(), 21u);
            for (int f = 0; f <= 20; ++f)
                EXPECT_EQ(curves[c][f], ChannelValue(t.At(hand, f), c)) << "hermite " << hermite << " channel " << c << " frame " << f;
        }
        // The samples bend between keys rather than being the keys alone.
        EXPECT_NE(curves[kPositionX][12], curves[kPositionX][10]);
    }
}

TEST(CurveView, ShortTracksReadAsTheResetPoseAndNothingInTheSceneChanges) {
    SheetFixture t;
    const int arm = SheetFixture::kArm;
    t.s.models[arm].tracks[0].resize(8);
    const Track before = t.s.models[arm].tracks[0];
    const std::vector<float> scale = CurveSamples(t.s, arm, kScaleY);
    ASSERT_EQ(scale.size(), 21u);
    EXPECT_EQ(scale[20], 1.0f);
    EXPECT_EQ(CurveSamples(t.s, arm, kPositionX)[20], 0.0f);
    ASSERT_EQ(t.s.models[arm].tracks[0].size(), before.size());
    EXPECT_TRUE(CurveSamples(t.s, 99, kPositionX).empty());
    EXPECT_TRUE(CurveSamples(t.s, arm, kChannelCount).empty());
}

TEST(CurveView, FrameAllRangeCoversEveryCurveWithAMargin) {
    const struct { std::vector<std::vector<float>> curves; float low, high; } cases[] = {
        {{{0, 10}, {-10, 5}}, -11, 11},
        {{{3, 3, 3}}, 2.5f, 3.5f},
        {{}, 0, 1},
        {{{std::numeric_limits<float>::infinity(), 2, 4}}, 1.9f, 4.1f},
    };
    for (const auto& c : cases) {
        const ValueRange r = FrameAllRange(c.curves);
        EXPECT_FLOAT_EQ(r.low, c.low);
        EXPECT_FLOAT_EQ(r.high, c.high);
    }
}

}  // namespace

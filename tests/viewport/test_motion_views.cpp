// Onion-skin frames and the motion path: the frames the ghosts stand at, and the pivot's path
// computed from one model's chain agreeing with the hierarchy walk the view draws with.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scene/Scene.h"
#include "viewport/ViewMath.h"

namespace {

// base > arm > hand over 31 frames; the arm turns 90 degrees about z from frame 0 to 30 and the
// base slides along x, so the hand's pivot moves on a curve.
struct Chain {
    CQuorvane s;
    Chain() {
        s.lastFrame = s.previousLastFrame = 30;
        const char* names[] = {"base", "arm", "hand"};
        const CVector pivots[] = {{0, 0, 0}, {0, 10, 0}, {0, 30, 0}};
        for (int m = 0; m < 3; ++m) {
            CModel& mod = s.models.emplace_back();
            mod.name = names[m];
            mod.pivot = pivots[m];
            mod.parentIndex = m == 0 ? kNoModel : m - 1;
            mod.tracks.emplace_back(31);
            mod.tracks[0][0].key = 1;
        }
        Track& base = s.models[0].tracks[0];
        base[30].key = 1;
        base[30].position.x = 60;
        Track& arm = s.models[1].tracks[0];
        arm[12].key = 1;
        arm[12].rotation.z = 40;
        arm[30].key = 1;
        arm[30].rotation.z = 90;
        s.hermite = 0;
        s.DeriveAll();
        s.BuildTraversal();
    }
};

TEST(OnionSkin, FramesAroundTheCurrentOneByFramesOrByKeys) {
    Chain c;
    using V = std::vector<int>;
    const struct { int model, current, count; bool byKeys; V before, after; } cases[] = {
        {1, 10, 2, false, {9, 8}, {11, 12}},
        {1, 1, 3, false, {0}, {2, 3, 4}},      // nothing before frame 0
        {1, 29, 3, false, {28, 27, 26}, {30}},  // nor after the last frame
        {1, 10, 0, false, {}, {}},
        {1, 20, 2, true, {12, 0}, {30}},        // the arm's keys
        {1, 12, 1, true, {0}, {30}},            // a key at the current frame is not a ghost
        {2, 15, 2, true, {0}, {}},              // the hand has only frame 0
        {7, 15, 2, true, {}, {}},               // no such model
    };
    for (const auto& k : cases) {
        const view::OnionFrames f = view::OnionSkinFrames(c.s, k.model, k.current, k.count, k.byKeys);
        EXPECT_EQ(f.before, k.before) << k.current << " by keys " << k.byKeys;
        EXPECT_EQ(f.after, k.after) << k.current << " by keys " << k.byKeys;
    }
}

TEST(MotionPath, OneChainAgreesWithTheHierarchyWalk) {
    Chain c;
    std::vector<Matrix4> world;
    std::vector<char> visited;
    for (int frame : {0, 7, 12, 30}) {
        WorldMatrices(c.s, 0, frame, world, visited);
        for (int m = 0; m < 3; ++m) {
            ASSERT_TRUE(visited[m]);
            const Matrix4 mine = view::ModelWorldMatrix(c.s, m, 0, frame);
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(mine(r, k), world[m](r, k)) << m << " at " << frame;
        }
    }
}

TEST(MotionPath, FollowsThePivotThroughTheParentsMotion) {
    Chain c;
    const std::vector<CVector> path = view::MotionPath(c.s, 2);
    ASSERT_EQ(path.size(), 31u);
    // Frame 0: the hand's pivot where the model puts it; frame 30: the base moved 60 along x and
    // the arm turned 90 degrees about its pivot (0, 10): the hand's pivot (0, 30) swings to
    // (-20, 10), then the base's move.
    EXPECT_NEAR(path[0].x, 0, 1e-4);
    EXPECT_NEAR(path[0].y, 30, 1e-4);
    EXPECT_NEAR(path[30].x, -20 + 60, 1e-3);
    EXPECT_NEAR(path[30].y, 10, 1e-3);
    // In between it keeps its distance from the arm's pivot, which only slides.
    for (int f = 0; f <= 30; ++f) {
        const float baseX = c.s.models[0].tracks[0][f].position.x;
        EXPECT_NEAR(std::hypot(path[f].x - baseX, path[f].y - 10), 20, 1e-3) << f;
    }
    EXPECT_TRUE(view::MotionPath(c.s, 5).empty());
}

TEST(MotionPath, LoopingParentLinksEndTheChain) {
    Chain c;
    c.s.models[0].parentIndex = 2;  // base > arm > hand > base
    const Matrix4 m = view::ModelWorldMatrix(c.s, 2, 0, 30);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::isfinite(m(r, k)));
    EXPECT_EQ(view::MotionPath(c.s, 1).size(), 31u);
}

}  // namespace

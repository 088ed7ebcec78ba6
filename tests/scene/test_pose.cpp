// Pose matrices: the composition order, the pivot and scale-factor rules and the mirrored
// variants, checked by where they send known points.
#include <gtest/gtest.h>

#include "scene/Scene.h"

namespace {

CAnimation Pose(CVector p, CVector r, CVector s = {1, 1, 1}) {
    CAnimation a;
    a.position = p;
    a.rotation = r;
    a.scale = s;
    return a;
}

void ExpectPoint(const Matrix4& m, CVector in, CVector want, float tol = 1e-5f) {
    float out[3];
    TransformCoord(m, in.x, in.y, in.z, out);
    EXPECT_NEAR(out[0], want.x, tol);
    EXPECT_NEAR(out[1], want.y, tol);
    EXPECT_NEAR(out[2], want.z, tol);
}

TEST(Pose, ResetPoseIsIdentityForAnyPivotAndFactor) {
    for (float s : {1.0f, 2.5f, 0.1f}) {
        CAnimation r;
        const Matrix4 m = LocalMatrix(r, CVector(5, -7, 3), s);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(m.m[i][j], i == j ? 1.0f : 0.0f, 1e-6f) << s;
        EXPECT_EQ(r.matrix, m) << "the record caches what was built";
    }
}

TEST(Pose, PointsMoveAsTheComposedTransformsSay) {
    struct Case {
        const char* what;
        CAnimation record;
        CVector pivot;
        float s;
        CVector in, want;
    } cases[] = {
        {"factor scales pivot and translation, not the scale", Pose({10, 0, 0}, {0, 0, 0}), {5, 5, 5}, 2, {5, 5, 5}, {25, 5, 5}},
        {"yaw 90 turns +x to -z", Pose({}, {0, 90, 0}), {}, 1, {1, 0, 0}, {0, 0, -1}},
        {"pitch 90 turns +y to +z", Pose({}, {90, 0, 0}), {}, 1, {0, 1, 0}, {0, 0, 1}},
        {"x first, then y: (0,0,1) ends at (0,-1,0)", Pose({}, {90, 90, 0}), {}, 1, {0, 0, 1}, {0, -1, 0}},
        {"roll 90 turns +x to +y", Pose({}, {0, 0, 90}), {}, 1, {1, 0, 0}, {0, 1, 0}},
        {"scale about the pivot", Pose({}, {}, {2, 2, 2}), {1, 0, 0}, 1, {2, 0, 0}, {3, 0, 0}},
        {"turn about the pivot", Pose({}, {0, 0, 90}), {1, 0, 0}, 1, {2, 0, 0}, {1, 1, 0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectPoint(LocalMatrix(c.record, c.pivot, c.s), c.in, c.want);
    }
}

TEST(Pose, RotationOrderIsZThenXThenY) {
    const CVector angles(30, 40, 50);
    const Matrix4 expect = MatrixMultiply(MatrixMultiply(MatrixRotationZ(50 * kDegToRad), MatrixRotationX(30 * kDegToRad)),
                                          MatrixRotationY(40 * kDegToRad));
    EXPECT_EQ(RotationMatrix(angles), expect);
    const Matrix4 mirrored = MatrixMultiply(
        MatrixMultiply(MatrixRotationZ(-50 * kDegToRad), MatrixRotationX(30 * kDegToRad)), MatrixRotationY(-40 * kDegToRad));
    EXPECT_EQ(MirroredRotationMatrix(angles), mirrored);
}

TEST(Pose, MirroredVariantsFlipTheTranslationAxes) {
    CAnimation r = Pose({1, 2, 3}, {}, {1, 1, 1});
    ExpectPoint(LocalMatrixFlipYZ(r, 2), {0, 0, 0}, {2, -4, -6});
    ExpectPoint(LocalMatrixMirrorX(r, 2), {0, 0, 0}, {-2, 4, 6});
    CModel m;
    m.pivot = CVector(1, 2, 3);
    ExpectPoint(PivotMatrixFlipYZ(m, 1), {0, 0, 0}, {1, -2, -3});
    EXPECT_EQ(m.pivotMatrix, MatrixTranslation(1, -2, -3));
    ExpectPoint(PivotMatrixMirrorX(m, 1), {0, 0, 0}, {-1, 2, 3});
    CAnimation scaled = Pose({1, 0, 0}, {0, 0, 90}, {5, 5, 5});
    ExpectPoint(RotationTranslationMatrix(scaled, 3), {1, 0, 0}, {3, 1, 0});
}

TEST(Pose, MatrixStackComposesChildBeforeParent) {
    MatrixStack st;
    st.LoadIdentity();
    st.Push();
    st.MultMatrixLocal(MatrixTranslation(10, 0, 0));
    st.Push();
    st.MultMatrixLocal(MatrixScaling(2, 2, 2));
    ExpectPoint(st.Top(), {1, 0, 0}, {12, 0, 0});  // scaled first, then moved by the parent
    st.Pop();
    ExpectPoint(st.Top(), {1, 0, 0}, {11, 0, 0});
    st.Pop();
    st.Pop();  // popping past the bottom keeps one entry
    EXPECT_EQ(st.Depth(), 1u);
}

TEST(Pose, InverseUndoesAndSingularIsRefused) {
    CAnimation r = Pose({3, -2, 7}, {10, 20, 30}, {2, 3, 4});
    const Matrix4 m = LocalMatrix(r, CVector(1, 1, 1), 1);
    Matrix4 inv;
    ASSERT_TRUE(MatrixInverse(m, inv));
    ExpectPoint(MatrixMultiply(m, inv), {4, 5, 6}, {4, 5, 6}, 1e-4f);
    EXPECT_FALSE(MatrixInverse(MatrixScaling(1, 0, 1), inv));
}

TEST(Pose, WorldMatricesFollowTheTraversalWalk) {
    CQuorvane s;
    s.models.resize(3);
    s.models[0].name = "root";
    s.models[1].name = "child";
    s.models[1].parentIndex = 0;
    s.models[2].name = "orphan";
    s.models[2].parentIndex = -1;  // negative but not "none": never visited
    for (CModel& m : s.models) s.ConformTracks(m, 0);
    s.models[0].tracks[0][5].position = CVector(10, 0, 0);
    s.models[1].tracks[0][5].rotation = CVector(0, 0, 90);
    s.BuildTraversal();
    std::vector<Matrix4> world;
    std::vector<char> visited;
    WorldMatrices(s, 0, 5, world, visited);
    EXPECT_TRUE(visited[0]);
    EXPECT_TRUE(visited[1]);
    EXPECT_FALSE(visited[2]);
    ExpectPoint(world[1], {1, 0, 0}, {10, 1, 0});
    // A frame past the end of a short track counts as the reset pose.
    s.models[1].tracks[0].resize(3);
    WorldMatrices(s, 0, 5, world, visited);
    ExpectPoint(world[1], {1, 0, 0}, {11, 0, 0});
    // The child of a reset-pose parent has the parent's matrix.
    WorldMatrices(s, 0, 1, world, visited);
    EXPECT_EQ(world[1], world[0]);
}

}  // namespace

// The engine frame matrices: one walk per frame for all models must give what a walk per model
// gives (each model's matrix read as the walk leaves it), and the local matrix must scale the
// pivot but not the key translation.
#include <gtest/gtest.h>

#include "export/engines/FrameMatrices.h"
#include "tests/export/EngineTestKit.h"

using namespace engine_test;

namespace {

// The walk per model, animation and frame, straight from the rule.
Matrix4 OneModelWalk(CQuorvane& s, int wanted, size_t a, size_t f, float scale) {
    MatrixStack stack;
    Matrix4 found = MatrixIdentity();
    for (const TraversalEntry& e : s.traversalList) {
        if (e.op == kOpBegin) {
            stack.LoadIdentity();
        } else if (e.op == kOpEnter) {
            stack.Push();
            CModel& m = s.models[static_cast<size_t>(e.model)];
            CAnimation r = m.tracks[a][f];
            const CVector q(scale * m.pivot.x, scale * m.pivot.y, scale * m.pivot.z);
            stack.MultMatrixLocal(MatrixMultiply(
                MatrixMultiply(MatrixMultiply(MatrixTranslation(-q.x, -q.y, -q.z), MatrixScaling(r.scale.x, r.scale.y, r.scale.z)),
                               RotationMatrix(r.rotation)),
                MatrixTranslation(r.position.x + q.x, r.position.y + q.y, r.position.z + q.z)));
        } else if (e.op == kOpLeave) {
            if (e.model == wanted) found = stack.Top();
            stack.Pop();
        }
    }
    return found;
}

TEST(FrameMatrices, OneWalkPerFrameEqualsOneWalkPerModel) {
    for (const float scale : {1.0f, 2.5f}) {
        CQuorvane s;
        Figure(s);  // a chain of three, two animations of different lengths, Hermite curves
        BuildFrameMatrices(s, scale);
        for (size_t m = 0; m < s.models.size(); ++m) {
            ASSERT_EQ(s.models[m].frameMatrices.size(), 2u);
            for (size_t a = 0; a < 2; ++a) {
                ASSERT_EQ(s.models[m].frameMatrices[a].size(), s.models[m].tracks[a].size());
                for (size_t f = 0; f < s.models[m].tracks[a].size(); ++f)
                    ASSERT_TRUE(s.models[m].frameMatrices[a][f] == OneModelWalk(s, static_cast<int>(m), a, f, scale))
                        << "model " << m << " animation " << a << " frame " << f << " scale " << scale;
            }
        }
        ReleaseFrameMatrices(s);
        for (const CModel& m : s.models) EXPECT_TRUE(m.frameMatrices.empty());
        // The walk leaves the scene's stack as it found it.
        EXPECT_EQ(s.transformStack.Depth(), 1u);
    }
}

TEST(FrameMatrices, ScaleMultipliesThePivotNotTheKeyTranslation) {
    CQuorvane s;
    OneModel(s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{0, 1, 2}, 0, {}}});
    s.models[0].pivot = {1, 0, 0};
    CAnimation& r = s.models[0].tracks[0][0];
    r.position = {10, 0, 0};
    r.rotation = {0, 0, 90};
    BuildFrameMatrices(s, 2.0f);
    const Matrix4& M = s.models[0].frameMatrices[0][0];
    // The point at the scaled pivot (2, 0, 0) only moves by the key translation.
    float p[3];
    TransformCoord(M, 2, 0, 0, p);
    EXPECT_NEAR(p[0], 12.0f, 1e-5f);
    EXPECT_NEAR(p[1], 0.0f, 1e-5f);
    // The record keeps the local matrix built from it.
    EXPECT_TRUE(r.matrix == M);
}

// A model the traversal list never enters keeps the identity; a model with a shorter track
// rests at the frames it lacks, for its children's sake.
TEST(FrameMatrices, ModelsOutsideTheTreeAndShortTracks) {
    CQuorvane s;
    ShortLidScene(s);
    s.models[0].tracks[0].resize(1);  // base lacks frames 1 and 2 of "Open"
    s.models[0].tracks[0][0].position = {5, 0, 0};
    BuildFrameMatrices(s, 1.0f);
    ASSERT_EQ(s.models[0].frameMatrices[0].size(), 1u);
    ASSERT_EQ(s.models[1].frameMatrices[0].size(), 3u);
    EXPECT_FLOAT_EQ(s.models[1].frameMatrices[0][0].m[3][0], 5.0f);   // under the moved base
    EXPECT_FLOAT_EQ(s.models[1].frameMatrices[0][2].m[3][0], -1.0f);  // base at rest: own pose only
    s.traversalList.clear();
    BuildFrameMatrices(s, 1.0f);
    EXPECT_TRUE(s.models[1].frameMatrices[0][2] == MatrixIdentity());
}

}  // namespace

// Frame records, conforming and the two derivation rules.
#include <gtest/gtest.h>

#include "scene/Scene.h"

namespace {

Track Keys(int frames, std::initializer_list<std::pair<int, float>> keys, int flag = 1) {
    Track t(frames);
    for (auto [f, x] : keys) {
        t[f].position.x = x;
        t[f].rotation.y = x * 2;
        t[f].scale.z = 1 + x;
        t[f].key = flag;
    }
    return t;
}

TEST(Tracks, LinearFillsBetweenKeysAndHoldsTheLast) {
    CQuorvane s;
    CModel m;
    m.tracks.push_back(Keys(21, {{0, 0}, {10, 10}}));
    s.DeriveLinear(m);
    const Track& t = m.tracks[0];
    EXPECT_FLOAT_EQ(t[5].position.x, 5);
    EXPECT_FLOAT_EQ(t[5].rotation.y, 10);
    EXPECT_FLOAT_EQ(t[5].scale.z, 6);
    for (int f = 11; f <= 20; ++f) EXPECT_FLOAT_EQ(t[f].position.x, 10) << f;
    EXPECT_EQ(t[5].key, 0) << "key flags are left alone";
}

TEST(Tracks, LinearTakesOnlyFlagOneAsKeyHermiteAnyNonZero) {
    CQuorvane s;
    CModel lin, her;
    Track t = Keys(11, {{0, 0}, {10, 10}});
    t[5].position.x = 100;
    t[5].key = 2;
    lin.tracks.push_back(t);
    her.tracks.push_back(t);
    s.DeriveLinear(lin);
    EXPECT_FLOAT_EQ(lin.tracks[0][5].position.x, 5) << "flag 2 is interpolated over";
    s.DeriveHermite(her);
    EXPECT_FLOAT_EQ(her.tracks[0][5].position.x, 100) << "flag 2 is a key for Hermite";
}

TEST(Tracks, HermiteLoopsOverTheKeys) {
    struct Case {
        const char* what;
        int frames;
        std::initializer_list<std::pair<int, float>> keys;
        int frame;
        float want;
    } cases[] = {
        {"two keys: zero tangents, midpoint", 11, {{0, 0}, {10, 10}}, 5, 5.0f},
        {"three keys: the first segment's predecessor is the last key", 21, {{0, 0}, {10, 10}, {20, 0}}, 5, 5.625f},
        {"after the last key the value holds", 21, {{0, 0}, {10, 10}}, 15, 10.0f},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        CQuorvane s;
        CModel m;
        m.tracks.push_back(Keys(c.frames, c.keys));
        s.DeriveHermite(m);
        EXPECT_FLOAT_EQ(m.tracks[0][c.frame].position.x, c.want);
        for (auto [f, x] : c.keys) EXPECT_EQ(m.tracks[0][f].position.x, x) << "keys keep their own values";
    }
}

TEST(Tracks, HermiteUsesSinglePrecisionInTheGivenOrder) {
    // Values that expose a reordered or double-precision evaluation.
    CQuorvane s;
    CModel m;
    Track t(7);
    t[0].position.x = 0.1f;
    t[0].key = 1;
    t[3].position.x = 1e7f + 1.0f;
    t[3].key = 1;
    t[6].position.x = -3.3f;
    t[6].key = 1;
    m.tracks.push_back(t);
    s.DeriveHermite(m);
    // Frame 1 of the first segment: P = key at 6, Q = key at 0, K = key at 3, R = key at 6.
    const float P = -3.3f, Q = 0.1f, K = 1e7f + 1.0f, R = -3.3f;
    const float tt = 1.0f / 3.0f, t2 = tt * tt, t3 = t2 * tt;
    const float h00 = ((t3 + t3) - t2 * 3.0f) + 1.0f, h10 = (t3 - (t2 + t2)) + tt;
    const float h01 = t2 * 3.0f - (t3 + t3), h11 = t3 - t2;
    const float m0 = (((Q - P) + K) - Q) * 0.5f, m1 = (((K - Q) + R) - K) * 0.5f;
    volatile float a = m0 * h10;
    volatile float b = h00 * Q;
    volatile float ab = a + b;
    volatile float c = m1 * h11;
    volatile float abc = ab + c;
    volatile float d = h01 * K;
    const float want = abc + d;
    EXPECT_EQ(m.tracks[0][1].position.x, want);
}

TEST(Tracks, UnchangedWithoutKeysOrWithOneFrame) {
    CQuorvane s;
    CModel m;
    Track none(5);
    none[2].position.x = 7;
    Track one(1);
    one[0].position.x = 3;
    m.tracks = {none, one};
    s.DeriveHermite(m);
    EXPECT_EQ(m.tracks[0][2].position.x, 7) << "Hermite leaves a track without keys alone";
    s.DeriveLinear(m);
    EXPECT_EQ(m.tracks[1][0].position.x, 3);
    // Linear still holds record 0 over a keyless track.
    EXPECT_EQ(m.tracks[0][4].position.x, 0);
}

TEST(Tracks, FrameRecordPrimitives) {
    CAnimation a;
    const CVector sc = a.AddScale(-2, 0, -0.99f);
    EXPECT_FLOAT_EQ(sc.x, 0.01f);
    EXPECT_FLOAT_EQ(sc.y, 1);
    EXPECT_FLOAT_EQ(sc.z, 0.01f);
    EXPECT_EQ(a.AddRotation(350, 0, 0).x, 350) << "no wrapping";
    a.key = 1;
    CAnimation b;
    b.CopyPoseFrom(a);
    EXPECT_EQ(b.key, 0);
    EXPECT_EQ(b.rotation.x, 350);
    b.CopyFrom(a);
    EXPECT_EQ(b.key, 1);
    b.Reset();
    EXPECT_TRUE(b.SamePose(CAnimation()));
}

TEST(Tracks, ConformShapesTheCurrentTrackOnly) {
    CQuorvane s;
    s.animationCount = 3;
    s.animationNames = {"a", "b", "c"};
    s.currentAnimation = 1;
    s.lastFrame = 9;
    CModel m;
    m.tracks.resize(5);
    m.tracks[1].resize(20);
    m.tracks[1][3].key = 1;
    m.tracks[1][3].position.x = 4;
    m.tracks[2].resize(4);
    s.ConformTracks(m, 0);
    ASSERT_EQ(m.tracks.size(), 3u);
    EXPECT_EQ(m.tracks[1].size(), 10u);
    EXPECT_EQ(m.tracks[2].size(), 4u) << "other animations keep their length";
    EXPECT_EQ(m.tracks[0].size(), 0u);
    EXPECT_EQ(m.tracks[1][0].key, 1);
    EXPECT_TRUE(m.tracks[1][3].SamePose(CAnimation())) << "from 0 resets every record";

    m.tracks[1][3].position.x = 4;
    s.lastFrame = 14;
    s.ConformTracks(m, 10);
    EXPECT_EQ(m.tracks[1].size(), 15u);
    EXPECT_EQ(m.tracks[1][3].position.x, 4) << "records before `from` stay";
}

TEST(Tracks, FrameCountAndCurrentLookups) {
    CQuorvane s;
    EXPECT_EQ(s.FrameCount(0, 0), 61) << "no models";
    CModel m;
    m.tracks.resize(2);
    m.tracks[0].resize(30);
    s.models.push_back(m);
    EXPECT_EQ(s.FrameCount(0, 0), 30);
    EXPECT_EQ(s.FrameCount(0, 1), 61) << "an empty track counts as a fresh animation";
    EXPECT_EQ(s.FrameCount(0, 7), 61);

    // Without a selection the camera stands in, its position for the scale too.
    EXPECT_EQ(s.CurrentPosition(), CVector(0, 0, -1500));
    EXPECT_EQ(s.CurrentRotation(), CVector(20, 10, 0));
    EXPECT_EQ(s.CurrentScale(), CVector(0, 0, -1500));
    s.selectedModel = 0;
    s.currentFrame = 4;
    s.models[0].tracks[0][4].scale = CVector(2, 3, 4);
    EXPECT_EQ(s.CurrentScale(), CVector(2, 3, 4));
    s.currentFrame = 45;  // past the end of the track: the reset pose, nothing read outside
    EXPECT_EQ(s.CurrentScale(), CVector(1, 1, 1));
    EXPECT_EQ(s.CurrentRecord(), nullptr);
}

}  // namespace

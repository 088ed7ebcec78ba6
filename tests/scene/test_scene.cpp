// The scene's reset and the traversal list with its tree flags.
#include <gtest/gtest.h>

#include "scene/Scene.h"

namespace {

TEST(Scene, ResetBringsTheEmptyStateAndKeepsTheClipboard) {
    CQuorvane s;
    s.models.resize(2);
    s.materials.resize(2);
    s.animationNames = {"x", "y"};
    s.animationCount = 2;
    s.clipboard.resize(3);
    s.camera.resize(4);
    s.camera[0].key = 1;
    s.hermite = 0;
    s.fieldOfView = 45;
    s.modelIdCounter = 99;
    s.undoFrames.push_back(3);
    s.currentFrame = 7;
    s.transformMode = 2;
    s.Reset();
    EXPECT_TRUE(s.models.empty());
    EXPECT_TRUE(s.materials.empty());
    EXPECT_EQ(s.animationNames, std::vector<std::string>{"Animation_0"});
    EXPECT_EQ(s.animationCount, 1);
    EXPECT_EQ(s.clipboard.size(), 3u);
    ASSERT_EQ(s.camera.size(), 1u);
    EXPECT_EQ(s.camera[0].position, CVector(0, 0, -1500));
    EXPECT_EQ(s.camera[0].rotation, CVector(20, 10, 0));
    EXPECT_EQ(s.camera[0].key, 1) << "the camera's key flag stays";
    EXPECT_EQ(s.hermite, 1);
    EXPECT_EQ(s.fieldOfView, 20);
    EXPECT_EQ(s.modelIdCounter, 5);
    EXPECT_TRUE(s.undoFrames.empty());
    EXPECT_EQ(s.currentFrame, 0);
    EXPECT_EQ(s.transformMode, 2) << "kept";
    EXPECT_EQ(s.backgroundColor, RGBColor(30, 65, 90));
}

TEST(Scene, EnsureDefaultAnimationOnlyWithoutModels) {
    CQuorvane s;
    s.models.resize(1);
    s.animationNames = {"walk", "run"};
    s.animationCount = 2;
    s.currentAnimation = 1;
    s.EnsureDefaultAnimation();
    EXPECT_EQ(s.animationNames.size(), 2u);
    EXPECT_EQ(s.currentAnimation, 1);
}

TEST(Scene, SerialClassesAreMadeByName) {
    for (const char* name : {"CModel", "CMaterial", "CAnimation", "CQuorvane"}) {
        auto obj = CreateObjectByName(name);
        ASSERT_NE(obj, nullptr) << name;
        EXPECT_STREQ(obj->GetRuntimeClass()->className, name);
    }
    EXPECT_EQ(CreateObjectByName("CNothing"), nullptr);
}

using List = std::vector<TraversalEntry>;

struct TreeCase {
    const char* what;
    std::vector<int> parents;  // parent index per model, in list order
    List want;
    std::vector<int> hasChild, hasNextSibling;  // per model, -1 = not visited (left as it was)
};

TEST(Traversal, ListsFollowTheTreeOrder) {
    const int N = kNoModel;
    const TreeCase cases[] = {
        {"A, B under A, C", {N, 0, N}, {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 0}, {1, 2}, {2, 2}, {3, 2}}, {1, 0, 0}, {1, 0, 0}},
        {"listed child first", {1, 2, N}, {{0, 0}, {1, 2}, {1, 1}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {3, 0}}, {0, 1, 1}, {0, 0, 0}},
        {"a single model", {N}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {0}, {0}},
        {"no models", {}, {}, {}, {}},
        {"parent -1 is not visited", {N, -1}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {0, -1}, {0, -1}},
        {"child listed after a later top-level model", {N, N, 0}, {{0, 0}, {1, 0}, {1, 2}, {2, 2}, {2, 0}, {1, 1}, {2, 1}, {3, 1}}, {1, 0, 0}, {1, 0, 0}},
        {"a cycle is never reached", {1, 0, N}, {{0, 0}, {1, 2}, {2, 2}, {3, 2}}, {-1, -1, 0}, {-1, -1, 0}},
        {"out of range parent", {N, 9}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {0, -1}, {0, -1}},
        {"deep chain leaves every ancestor", {N, 0, 1, 2, N}, {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 3}, {2, 2}, {2, 1}, {2, 0}, {1, 4}, {2, 4}, {3, 4}}, {1, 1, 1, 0, 0}, {1, 0, 0, 0, 0}},
        {"siblings under one parent then back up two levels", {N, 0, 1, 1, 0}, {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 2}, {1, 3}, {2, 3}, {2, 1}, {1, 4}, {2, 4}, {2, 0}, {3, 4}}, {1, 1, 0, 0, 0}, {0, 1, 1, 0, 0}},
    };
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.what);
        CQuorvane s;
        for (int p : c.parents) {
            s.models.emplace_back();
            s.models.back().parentIndex = p;
            s.models.back().hasChild = 7;
            s.models.back().hasNextSibling = 7;
        }
        s.BuildTraversal();
        EXPECT_EQ(s.traversalList, c.want);
        for (size_t i = 0; i < c.parents.size(); ++i) {
            EXPECT_EQ(s.models[i].hasChild, c.hasChild[i] < 0 ? 7 : c.hasChild[i]) << "model " << i;
            EXPECT_EQ(s.models[i].hasNextSibling, c.hasNextSibling[i] < 0 ? 7 : c.hasNextSibling[i]) << "model " << i;
        }
        // Every enter has its leave.
        int depth = 0;
        for (auto& e : s.traversalList) depth += e.op == kOpEnter ? 1 : e.op == kOpLeave ? -1 : 0;
        EXPECT_EQ(depth, 0);
    }
}

TEST(Traversal, DeepChainsDoNotExhaustTheStack) {
    CQuorvane s;
    const int n = 200000;
    s.models.resize(n);
    s.models[0].parentIndex = kNoModel;
    for (int i = 1; i < n; ++i) s.models[i].parentIndex = i - 1;
    s.BuildTraversal();
    EXPECT_EQ(s.traversalList.size(), static_cast<size_t>(2 * n + 2));
}

}  // namespace

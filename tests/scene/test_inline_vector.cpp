// The face lists keep four entries in place and move to the heap beyond them; every operation
// the scene uses must behave as a std::vector does on both sides of that line.
#include <gtest/gtest.h>

#include <vector>

#include "scene/InlineVector.h"
#include "scene/Records.h"

namespace {

using Small = InlineVector<int, 4>;

void ExpectSame(const Small& got, const std::vector<int>& want, const char* step) {
    ASSERT_EQ(got.size(), want.size()) << step;
    EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin())) << step;
}

TEST(InlineVector, FollowsAStdVectorAcrossTheInPlaceLimit) {
    for (int n : {0, 3, 4, 5, 9, 40}) {
        SCOPED_TRACE(n);
        Small v;
        std::vector<int> ref;
        for (int i = 0; i < n; ++i) {
            v.push_back(i * 7);
            ref.push_back(i * 7);
        }
        ExpectSame(v, ref, "push_back");

        // Copies and moves in every direction: heap to in place, in place to heap.
        Small copy(v);
        ExpectSame(copy, ref, "copy");
        Small small{1, 2};
        small = v;
        ExpectSame(small, ref, "copy over a short list");
        Small big{1, 2, 3, 4, 5, 6, 7};
        big = v;
        ExpectSame(big, ref, "copy over a long list");
        Small moved(std::move(copy));
        ExpectSame(moved, ref, "move");
        EXPECT_TRUE(copy.empty());
        big = std::move(moved);
        ExpectSame(big, ref, "move assignment");
        big = big;
        ExpectSame(big, ref, "self assignment");

        // An entry of the list itself, pushed while the list has to grow.
        if (n > 0) {
            v.push_back(v.front());
            ref.push_back(ref.front());
            ExpectSame(v, ref, "push_back of its own entry");
        }
        v.resize(n + 6);
        ref.resize(n + 6);
        ExpectSame(v, ref, "resize up (new entries zero)");
        v.resize(2);
        ref.resize(2);
        ExpectSame(v, ref, "resize down");
        v.assign(6, -1);
        ref.assign(6, -1);
        ExpectSame(v, ref, "assign");
        v.assign(ref.rbegin(), ref.rend());
        ExpectSame(v, std::vector<int>(ref.rbegin(), ref.rend()), "assign a range");
        EXPECT_EQ(v, Small(v));
        EXPECT_NE(v, Small{});
    }
}

TEST(InlineVector, AFaceOfManyCornersCopiesWhole) {
    CFace f;
    for (int i = 0; i < 7; ++i) {
        f.indices.push_back(i);
        f.uvs.push_back(CUV{float(i), float(-i)});
        f.corners.emplace_back().list = static_cast<uint32_t>(i);
    }
    std::vector<CFace> faces(3, f);
    faces.resize(100);  // moves the faces as the vector grows
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(faces[k].indices.size(), 7u);
        EXPECT_EQ(faces[k].indices[6], 6);
        EXPECT_EQ(faces[k].uvs[5].v, -5.0f);
        EXPECT_EQ(faces[k].corners[4].list, 4u);
    }
    EXPECT_TRUE(faces[50].indices.empty());
}

}  // namespace

// The table that numbers equal corners: its numbering must be the one a search from the start
// of the list gives, however the hashes fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "export/DistinctValues.h"

namespace {

struct Pair {
    float a, b;
    bool operator==(const Pair& o) const { return a == o.a && b == o.b; }  // -0 equals 0
};

// Hashes that agree with == (zero's sign dropped), and worse ones that still agree with it.
struct GoodHash {
    uint64_t operator()(const Pair& p) const {
        const auto bits = [](float f) { return f == 0.0f ? 0u : std::bit_cast<uint32_t>(f); };
        return (uint64_t(bits(p.a)) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(bits(p.b)) * 0xC2B2AE3D27D4EB4Full);
    }
};
struct SameTagHash {  // every value in one probe run, tags all equal
    uint64_t operator()(const Pair&) const { return 0x1234567800000005ull; }
};
struct SameSlotHash {  // one probe run, tags that differ
    uint64_t operator()(const Pair& p) const { return uint64_t(GoodHash()(p) | 1) << 32; }
};

std::vector<uint32_t> SearchNumbers(const std::vector<Pair>& in) {
    std::vector<Pair> seen;
    std::vector<uint32_t> out;
    for (const Pair& p : in) {
        uint32_t i = 0;
        while (i < seen.size() && !(seen[i] == p)) ++i;
        if (i == seen.size()) seen.push_back(p);
        out.push_back(i);
    }
    return out;
}

template <class Hash>
void ExpectSearchNumbering(const std::vector<Pair>& in, const char* what) {
    DistinctValues<Pair, Hash> table(in.size());
    std::vector<uint32_t> got;
    for (const Pair& p : in) {
        const size_t before = table.Size();
        const auto [number, added] = table.Add(p);
        EXPECT_EQ(added, table.Size() == before + 1) << what;
        EXPECT_EQ(added, number == before) << what;
        got.push_back(number);
    }
    EXPECT_EQ(got, SearchNumbers(in)) << what;
    const std::vector<Pair> values = table.TakeValues();
    ASSERT_EQ(values.size(), *std::max_element(got.begin(), got.end()) + 1) << what;
    for (size_t i = 0; i < in.size(); ++i) EXPECT_TRUE(values[got[i]] == in[i]) << what << " value " << i;
}

TEST(DistinctValues, NumbersValuesAsASearchFromTheStartWould) {
    std::vector<Pair> in;
    for (int i = 0; i < 3000; ++i) in.push_back({static_cast<float>(i % 97), static_cast<float>(i % 13) * 0.5f});
    in.push_back({0.0f, -0.0f});  // equal to (0, 0), which came first
    in.push_back({-0.0f, 0.0f});
    in.push_back({1e30f, -1e-30f});
    ExpectSearchNumbering<GoodHash>(in, "spread hashes");
    // The probe runs of a full-ish table: whole values decide, not the stored tags.
    in.resize(400);
    ExpectSearchNumbering<SameTagHash>(in, "one hash for all");
    ExpectSearchNumbering<SameSlotHash>(in, "one slot, different tags");
}

}  // namespace

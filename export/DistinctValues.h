// Numbers the distinct values of a stream in order of first appearance: what the writers use to
// share equal corners between the triangles of a mesh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// An open-addressed table, at most half full, sized once for the most values there can be, so
// adding never rehashes and nothing is allocated per value. A slot holds the upper half of a
// value's hash and its number plus one (0: free); a probe compares whole values only when the
// hashes agree, because the value list of a large model is far bigger than the caches.
//
// `Hash` gives 64 bits and must agree with T's ==: the numbering is the one a search from the
// start of the list with == would give.
template <class T, class Hash>
class DistinctValues {
public:
    // Room for `most` values (at most 2^32 - 2).
    explicit DistinctValues(size_t most, Hash hash = Hash()) : hash_(std::move(hash)) {
        size_t slots = 16;
        while (slots < most * 2) slots <<= 1;
        table_.assign(slots, 0);
        mask_ = slots - 1;
        values_.reserve(most);
    }

    // The number of v, and whether v is new (then it has been appended to Values()).
    std::pair<uint32_t, bool> Add(const T& v) {
        const uint64_t h = hash_(v);
        const uint64_t tag = h & kTagBits;
        for (size_t at = static_cast<size_t>(h) & mask_;; at = (at + 1) & mask_) {
            const uint64_t slot = table_[at];
            if (slot == 0) {
                values_.push_back(v);
                table_[at] = tag | values_.size();
                return {static_cast<uint32_t>(values_.size() - 1), true};
            }
            if ((slot & kTagBits) == tag && values_[(slot & kNumberBits) - 1] == v)
                return {static_cast<uint32_t>((slot & kNumberBits) - 1), false};
        }
    }

    size_t Size() const { return values_.size(); }
    const std::vector<T>& Values() const { return values_; }
    // The values in order of first appearance; the table is empty afterwards.
    std::vector<T> TakeValues() {
        std::vector<T> out = std::move(values_);
        values_.clear();
        table_.assign(16, 0);
        mask_ = 15;
        return out;
    }

private:
    static constexpr uint64_t kTagBits = 0xFFFFFFFF00000000ull;
    static constexpr uint64_t kNumberBits = 0xFFFFFFFFull;

    Hash hash_;
    std::vector<uint64_t> table_;
    size_t mask_ = 0;
    std::vector<T> values_;
};

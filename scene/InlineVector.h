// A vector of plain values that keeps its first N in place and moves to the heap beyond them.
//
// A large model holds millions of faces, each with three short lists (corners, texture
// coordinates, corner records): nearly always three or four entries. A general small vector
// spends 24 bytes a list on a pointer, a size and a capacity beside its in-place entries; here
// the pointer shares room with the entries, a list on the heap keeps its capacity in front of
// its entries, and the size (with a mark for the heap) is all that is left beside them: four
// bytes, and no pointer alignment. A face takes 156 bytes instead of 216; at a million faces
// that is 60 MB less to fault in, clear and walk. Only trivially copyable values are held, so
// copies and moves are byte copies.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <new>
#include <type_traits>

template <class T, uint32_t N>
class InlineVector {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "InlineVector copies its values byte by byte");
    static_assert(N > 0);

public:
    using value_type = T;
    using size_type = size_t;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<T*>;
    using const_reverse_iterator = std::reverse_iterator<const T*>;

    // The in-place entries are left as they are: a face made by the million is not cleared
    // byte by byte before its lists are filled.
    InlineVector() {}
    InlineVector(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
    InlineVector(const InlineVector& o) { CopyFrom(o); }
    InlineVector(InlineVector&& o) noexcept { StealFrom(o); }
    ~InlineVector() { Release(); }

    InlineVector& operator=(const InlineVector& o) {
        if (this != &o) {
            if (o.Count() <= capacity()) {
                std::memcpy(static_cast<void*>(data()), o.data(), o.Count() * sizeof(T));
                SetCount(o.Count());
            } else {
                Release();
                CopyFrom(o);
            }
        }
        return *this;
    }
    InlineVector& operator=(InlineVector&& o) noexcept {
        if (this != &o) {
            Release();
            StealFrom(o);
        }
        return *this;
    }
    InlineVector& operator=(std::initializer_list<T> values) {
        assign(values.begin(), values.end());
        return *this;
    }

    size_t size() const { return Count(); }
    bool empty() const { return Count() == 0; }
    size_t capacity() const { return OnHeap() ? HeapCapacity() : N; }
    static constexpr size_t max_size() { return kSizeMask; }

    T* data() { return OnHeap() ? HeapData() : std::launder(reinterpret_cast<T*>(local_)); }
    const T* data() const { return OnHeap() ? HeapData() : std::launder(reinterpret_cast<const T*>(local_)); }
    T* begin() { return data(); }
    T* end() { return data() + Count(); }
    const T* begin() const { return data(); }
    const T* end() const { return data() + Count(); }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[Count() - 1]; }
    const T& back() const { return data()[Count() - 1]; }

    void push_back(const T& v) {
        const uint32_t n = Count();
        if (n == capacity()) {
            const T copy = v;  // v may live in this vector
            Grow(size_t(n) + 1);
            ::new (static_cast<void*>(data() + n)) T(copy);
        } else {
            ::new (static_cast<void*>(data() + n)) T(v);
        }
        ++size_;  // the count is below the heap mark
    }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        T v(std::forward<Args>(args)...);
        push_back(v);
        return back();
    }
    void pop_back() { --size_; }
    void clear() { SetCount(0); }

    void reserve(size_t n) {
        if (n > capacity()) Grow(n);
    }
    // New entries are value-initialised.
    void resize(size_t n) { resize(n, T{}); }
    void resize(size_t n, const T& v) {
        if (n > Count()) {
            const T copy = v;
            reserve(n);
            T* d = data();
            for (size_t i = Count(); i < n; ++i) ::new (static_cast<void*>(d + i)) T(copy);
        }
        SetCount(static_cast<uint32_t>(n));
    }
    void assign(size_t n, const T& v) {
        const T copy = v;
        clear();
        resize(n, copy);
    }
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    void assign(It first, It last) {
        clear();
        if constexpr (std::is_base_of_v<std::forward_iterator_tag,
                                        typename std::iterator_traits<It>::iterator_category>)
            reserve(static_cast<size_t>(std::distance(first, last)));
        for (; first != last; ++first) push_back(*first);
    }
    void assign(std::initializer_list<T> values) { assign(values.begin(), values.end()); }

    friend bool operator==(const InlineVector& a, const InlineVector& b) {
        return a.Count() == b.Count() && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator!=(const InlineVector& a, const InlineVector& b) { return !(a == b); }

private:
    static constexpr uint32_t kOnHeap = 0x80000000u;  // in size_: the entries are on the heap
    static constexpr uint32_t kSizeMask = ~kOnHeap;
    // A heap block: the capacity, then the entries (at most 8-byte aligned values are held).
    static constexpr size_t kHeader = 8;
    static_assert(alignof(T) <= kHeader);

    bool OnHeap() const { return (size_ & kOnHeap) != 0; }
    uint32_t Count() const { return size_ & kSizeMask; }
    void SetCount(uint32_t n) { size_ = (size_ & kOnHeap) | n; }
    unsigned char* Block() const {
        unsigned char* block;
        std::memcpy(&block, local_, sizeof block);
        return block;
    }
    T* HeapData() const { return reinterpret_cast<T*>(Block() + kHeader); }
    uint32_t HeapCapacity() const {
        uint32_t cap;
        std::memcpy(&cap, Block(), sizeof cap);
        return cap;
    }

    void Grow(size_t need) {
        if (need > max_size()) throw std::bad_alloc();
        const size_t cap = std::min<size_t>(std::max<size_t>(need, capacity() * 2), max_size());
        unsigned char* block = static_cast<unsigned char*>(std::malloc(kHeader + cap * sizeof(T)));
        if (!block) throw std::bad_alloc();
        const uint32_t cap32 = static_cast<uint32_t>(cap);
        std::memcpy(block, &cap32, sizeof cap32);
        const uint32_t n = Count();
        std::memcpy(block + kHeader, static_cast<const void*>(data()), n * sizeof(T));
        Release();
        std::memcpy(local_, &block, sizeof block);
        size_ = n | kOnHeap;
    }
    void Release() {
        if (OnHeap()) std::free(Block());
        size_ &= kSizeMask;
    }
    void CopyFrom(const InlineVector& o) {  // this holds nothing on the heap
        size_ = 0;
        if (o.Count() > N) Grow(o.Count());
        std::memcpy(static_cast<void*>(data()), o.data(), o.Count() * sizeof(T));
        SetCount(o.Count());
    }
    void StealFrom(InlineVector& o) {  // this holds nothing on the heap
        size_ = o.size_;
        std::memcpy(local_, o.local_, o.OnHeap() ? sizeof(T*) : o.Count() * sizeof(T));
        o.size_ = 0;
    }

    // The entries in place, or the address of the heap block (unaligned, read by memcpy).
    alignas(T) unsigned char local_[std::max(N * sizeof(T), sizeof(T*))];
    uint32_t size_ = 0;
};

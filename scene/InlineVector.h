// A vector of plain values that keeps its first N in place and moves to the heap beyond them.
//
// A large model holds millions of faces, each with three short lists (corners, texture
// coordinates, corner records): nearly always three or four entries. A general small vector
// spends 24 bytes a list on a pointer, a size and a capacity beside its in-place entries; here
// the pointer shares room with the entries and the counts are 32 bits, so a face takes 168
// bytes instead of 216. At a million faces that is 48 MB less to fault in, clear and walk.
// Only trivially copyable values are held, so copies and moves are byte copies.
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
            if (o.size_ <= capacity_) {
                std::memcpy(static_cast<void*>(data()), o.data(), o.size_ * sizeof(T));
                size_ = o.size_;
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

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_t capacity() const { return capacity_; }
    static constexpr size_t max_size() { return std::numeric_limits<uint32_t>::max(); }

    T* data() { return OnHeap() ? heap_ : std::launder(reinterpret_cast<T*>(local_)); }
    const T* data() const { return OnHeap() ? heap_ : std::launder(reinterpret_cast<const T*>(local_)); }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[size_ - 1]; }
    const T& back() const { return data()[size_ - 1]; }

    void push_back(const T& v) {
        if (size_ == capacity_) {
            const T copy = v;  // v may live in this vector
            Grow(size_ + 1);
            ::new (static_cast<void*>(data() + size_)) T(copy);
        } else {
            ::new (static_cast<void*>(data() + size_)) T(v);
        }
        ++size_;
    }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        T v(std::forward<Args>(args)...);
        push_back(v);
        return back();
    }
    void pop_back() { --size_; }
    void clear() { size_ = 0; }

    void reserve(size_t n) {
        if (n > capacity_) Grow(n);
    }
    // New entries are value-initialised.
    void resize(size_t n) { resize(n, T{}); }
    void resize(size_t n, const T& v) {
        if (n > size_) {
            const T copy = v;
            reserve(n);
            T* d = data();
            for (size_t i = size_; i < n; ++i) ::new (static_cast<void*>(d + i)) T(copy);
        }
        size_ = static_cast<uint32_t>(n);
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
        return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator!=(const InlineVector& a, const InlineVector& b) { return !(a == b); }

private:
    bool OnHeap() const { return capacity_ > N; }

    void Grow(size_t need) {
        if (need > max_size()) throw std::bad_alloc();
        const size_t cap = std::min<size_t>(std::max<size_t>(need, size_t(capacity_) * 2), max_size());
        T* fresh = static_cast<T*>(std::malloc(cap * sizeof(T)));
        if (!fresh) throw std::bad_alloc();
        std::memcpy(static_cast<void*>(fresh), data(), size_ * sizeof(T));
        Release();
        heap_ = fresh;
        capacity_ = static_cast<uint32_t>(cap);
    }
    void Release() {
        if (OnHeap()) std::free(heap_);
        capacity_ = N;
    }
    void CopyFrom(const InlineVector& o) {  // this holds nothing on the heap
        capacity_ = N;
        size_ = 0;
        if (o.size_ > N) Grow(o.size_);
        std::memcpy(static_cast<void*>(data()), o.data(), o.size_ * sizeof(T));
        size_ = o.size_;
    }
    void StealFrom(InlineVector& o) {  // this holds nothing on the heap
        size_ = o.size_;
        capacity_ = o.capacity_;
        if (o.OnHeap())
            heap_ = o.heap_;
        else
            std::memcpy(static_cast<void*>(local_), o.local_, o.size_ * sizeof(T));
        o.size_ = 0;
        o.capacity_ = N;
    }

    uint32_t size_ = 0;
    uint32_t capacity_ = N;  // N while the entries are in place
    union {
        alignas(T) unsigned char local_[N * sizeof(T)];
        T* heap_;
    };
};

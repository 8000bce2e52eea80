// The fixed-size ring both plots keep their geometry in: points of a line
// plot, segments of a step plot. Pushing onto a full ring drops the entry
// at the other end. The storage is kept across Reset, and SetSize grows it
// only when asked for at least the current capacity, so redrawing at an
// unchanged width allocates nothing.
#pragma once

#include <vector>

template <typename T>
class TQGraphRing {
public:
    // n below the capacity: the ring takes n slots of the storage it has;
    // otherwise the storage is reallocated to n entries. Empty either way.
    void SetSize(int n) {
        if (n < 0) n = 0;
        if (n < capacity_) {
            size_ = n;
        } else {
            entries_.assign(static_cast<size_t>(n), T{});
            size_ = capacity_ = n;
        }
        Reset();
    }
    void Clear() {
        entries_.clear();
        entries_.shrink_to_fit();
        size_ = capacity_ = 0;
        Reset();
    }
    void Reset() { first_ = last_ = -1; }

    void PushBack(const T& entry) {
        if (size_ <= 0) return;  // no slot to store into
        const bool wasEmpty = Empty();
        int next = wasEmpty ? 0 : last_ + 1;
        if (next >= size_) next = 0;
        if (!wasEmpty && next == first_) first_ = (first_ + 1 >= size_) ? 0 : first_ + 1;
        entries_[static_cast<size_t>(next)] = entry;
        last_ = next;
        if (wasEmpty) first_ = next;
    }
    void PushFront(const T& entry) {
        if (size_ <= 0) return;
        const bool wasEmpty = Empty();
        int prev = wasEmpty ? 0 : first_ - 1;
        if (prev < 0) prev = size_ - 1;
        if (!wasEmpty && prev == last_) last_ = (last_ - 1 < 0) ? size_ - 1 : last_ - 1;
        entries_[static_cast<size_t>(prev)] = entry;
        first_ = prev;
        if (wasEmpty) last_ = prev;
    }

    bool Empty() const { return first_ < 0 || last_ < 0; }
    int Size() const { return size_; }
    int Capacity() const { return capacity_; }
    int First() const { return first_; }
    int Last() const { return last_; }
    // Number of stored entries.
    int Count() const {
        if (Empty()) return 0;
        return last_ >= first_ ? last_ - first_ + 1 : size_ - first_ + last_ + 1;
    }
    // The i-th stored entry, 0 the oldest; i below Count().
    T& At(int i) { return entries_[static_cast<size_t>((first_ + i) % size_)]; }
    const T& At(int i) const { return entries_[static_cast<size_t>((first_ + i) % size_)]; }
    T* FirstPtr() { return Empty() ? nullptr : &entries_[static_cast<size_t>(first_)]; }
    T* LastPtr() { return Empty() ? nullptr : &entries_[static_cast<size_t>(last_)]; }

private:
    std::vector<T> entries_;
    int size_ = 0;
    int capacity_ = 0;
    int first_ = -1;
    int last_ = -1;
};

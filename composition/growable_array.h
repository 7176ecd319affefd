// GrowableArray: the composition's lists of footage, layers, effects and texture targets.
//
// Capacity starts at 1024 and doubles, so a loader appending thousands of items reallocates a
// handful of times, and after loading the lists are shrunk to their counts. Elements are plain
// records or pointers and are copied on growth; the array never owns what a pointer points to.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

template <typename T>
class GrowableArray {
  static_assert(std::is_trivially_copyable_v<T>, "elements are copied bytewise on growth");

 public:
  static constexpr int32_t kFirstCapacity = 1024;

  GrowableArray() = default;
  ~GrowableArray() { Free(); }
  GrowableArray(const GrowableArray&) = delete;
  GrowableArray& operator=(const GrowableArray&) = delete;

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  T& operator[](int32_t i) { return items_[i]; }
  const T& operator[](int32_t i) const { return items_[i]; }
  T* begin() { return items_; }
  T* end() { return items_ + count_; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + count_; }

  // Appends a copy of item; false (and nothing appended) when memory runs out.
  bool Append(const T& item) {
    if (count_ == capacity_) {
      int32_t capacity = capacity_ == 0 ? kFirstCapacity : capacity_ * 2;
      if (!Reallocate(capacity)) return false;
    }
    items_[count_++] = item;
    return true;
  }

  // Gives back the unused capacity once a list is complete.
  void ShrinkToCount() {
    if (count_ == capacity_) return;
    if (count_ == 0) {
      Free();
      return;
    }
    Reallocate(count_);
  }

  void Free() {
    delete[] items_;
    items_ = nullptr;
    count_ = capacity_ = 0;
  }

 private:
  bool Reallocate(int32_t capacity) {
    T* items = new (std::nothrow) T[capacity];
    if (!items) return false;
    if (count_ > 0) std::memcpy(static_cast<void*>(items), items_, sizeof(T) * count_);
    delete[] items_;
    items_ = items;
    capacity_ = capacity;
    return true;
  }

  T* items_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

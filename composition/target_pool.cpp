/*
 * Maps owner keys to target indices in a hash table with linear probing, and keeps the free
 * targets in a doubly linked list. A table entry is only a hint: it stays when its target is given
 * back or taken by another key, so the target's own owned and owner fields decide. Own must follow
 * TakeFree, since a target just taken is in neither state: unlinked, but not yet owned.
 */
#include "composition/target_pool.h"

namespace {

size_t Hash(uintptr_t key) {
  // Keys are addresses: mix the bits that vary.
  uint64_t x = uint64_t(key);
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  return size_t(x);
}

}  // namespace

size_t TargetPool::Find(uintptr_t key) const {
  // Sizes are powers of two (64, then doubled), so the mask acts as a remainder; the table must
  // not be empty.
  const size_t mask = slots_.size() - 1;
  size_t i = Hash(key) & mask;
  while (slots_[i].index >= 0 && slots_[i].key != key) i = (i + 1) & mask;
  return i;
}

void TargetPool::Grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
  for (const Slot& slot : old)
    if (slot.index >= 0) slots_[Find(slot.key)] = slot;
}

int32_t TargetPool::Owned(const GrowableArray<TextureTarget>& targets, uintptr_t key) const {
  if (slots_.empty()) return -1;
  const int32_t index = slots_[Find(key)].index;
  if (index < 0 || !targets[index].owned || targets[index].owner != key) return -1;
  return index;
}

int32_t TargetPool::TakeFree(GrowableArray<TextureTarget>& targets, uintptr_t key) {
  int32_t index = slots_.empty() ? -1 : slots_[Find(key)].index;
  if (index < 0 || targets[index].owned) index = firstFree_;
  if (index < 0) return -1;
  TextureTarget& target = targets[index];
  if (target.previousFree >= 0) targets[target.previousFree].nextFree = target.nextFree;
  else firstFree_ = target.nextFree;
  if (target.nextFree >= 0) targets[target.nextFree].previousFree = target.previousFree;
  target.previousFree = target.nextFree = -1;
  return index;
}

void TargetPool::Own(GrowableArray<TextureTarget>& targets, uintptr_t key, int32_t index) {
  targets[index].owned = true;
  targets[index].owner = key;
  // Kept at most half full, so a search ends at an empty slot after a few steps.
  if (2 * (used_ + 1) > slots_.size()) Grow();
  // Looked up after growing, because Grow moves the slots. With 64 slots, 32 keys fit and the next
  // call doubles the table.
  Slot& slot = slots_[Find(key)];
  if (slot.index < 0) ++used_;
  slot = Slot{key, index};
}

void TargetPool::Give(GrowableArray<TextureTarget>& targets, int32_t index) {
  TextureTarget& target = targets[index];
  target.owned = false;
  target.previousFree = -1;
  // Pushed at the head, so a key without a free target of its own takes the one given back last.
  target.nextFree = firstFree_;
  if (firstFree_ >= 0) targets[firstFree_].previousFree = index;
  firstFree_ = index;
}

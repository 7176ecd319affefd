// TargetPool: which of the root composition's texture targets each owner holds, and which are
// free. Owners are named by keys (a layer, an effect, a nested composition). A key finds its
// target in constant time, however many targets there are, and remembers the target it had
// last, so an owner coming back the next frame gets the same texture again (its storage is
// refilled, not reallocated) unless another owner took it meanwhile. Free targets are linked
// through their records, so taking and giving back allocate nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "composition/growable_array.h"

struct Texture;

// How long an acquired target stays its owner's.
enum TargetLife : int32_t {
  kTargetThisFrame,    // back to the pool when the frame ends
  kTargetNextFrame,    // also through the next frame, so it can be read back as the last picture
                       // (and then overwritten with that frame's)
};

// A frame-sized intermediate texture.
struct TextureTarget {
  Texture* texture = nullptr;
  int32_t lastUse = 0;
  uintptr_t owner = 0;  // the key it was last acquired for
  int32_t life = kTargetThisFrame;
  int64_t acquisition = 0;  // the composition's count of acquisitions when it was last acquired
  bool owned = false;
  int32_t previousFree = -1, nextFree = -1;  // links of the free list
};

class TargetPool {
 public:
  // The index of key's target, or -1 when it holds none.
  int32_t Owned(const GrowableArray<TextureTarget>& targets, uintptr_t key) const;
  // Takes a free target for key: the one key held last when that is free, else any free one;
  // -1 when none is free.
  int32_t TakeFree(GrowableArray<TextureTarget>& targets, uintptr_t key);
  // Target index (just made, or taken) becomes key's.
  void Own(GrowableArray<TextureTarget>& targets, uintptr_t key, int32_t index);
  // Puts target index, owned or just made, into the free list.
  void Give(GrowableArray<TextureTarget>& targets, int32_t index);

 private:
  struct Slot {
    uintptr_t key = 0;
    int32_t index = -1;  // -1: empty
  };
  // The slot of key, or of the empty slot where it would go.
  size_t Find(uintptr_t key) const;
  void Grow();

  std::vector<Slot> slots_;  // open addressing; keys stay once seen, as hints
  size_t used_ = 0;
  int32_t firstFree_ = -1;
};

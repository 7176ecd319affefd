// Vertex buffer memory: one large buffer (video memory through the vertex array range when the
// driver offers it, else system memory) from which objects get spans for their vertex data.
//
// A span is a handle into a fixed table of 10000 entries (entry 0 unused) that never frees or
// resizes. Placing a span gives it room at the buffer's fill offset unless its data from an
// earlier frame is still there; a span that no longer fits empties the whole buffer, so every
// span must be written again when next placed. The buffer is therefore a ring emptied whole on
// overflow, and a static object's data is written once and drawn frame after frame.
#pragma once

#include <cstdint>

struct VertexSpan {
  int32_t size = 0;            // bytes requested
  uint8_t* address = nullptr;  // valid while state is not 0
  int32_t offset = 0;          // address - memoryBase
  uint8_t state = 0;           // 0 no data, 1 placed this frame, 2 data valid and drawn
  uint16_t frameStamp = 0;     // frameCounter when last allocated or placed
  int32_t indexOffset = 0;     // where the index list follows the vertices, from address
  int32_t indexCount = 0;      // of the list written there
};

enum VertexMemoryType : int32_t {
  kSystemMemory = 0,
  kVideoMemory = 1,
  kAgpMemory = 2,
};

constexpr int32_t kMaxVertexSpans = 10000;

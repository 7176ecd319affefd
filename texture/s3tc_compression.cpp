/*
 * Cuts each image into 4x4 texel blocks and compresses them with stb_dxt in parallel. CompressS3tc
 * sizes every output, lists tasks of up to 8 block rows across all images, and lets
 * CompressBlockRows fill each task's own byte range, so tasks share no output and need no locks.
 */
#include "texture/s3tc_compression.h"

#include <algorithm>
#include <cstring>

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

#include "platform/os/task_pool.h"

namespace {

// Block rows per task: small enough that one map's level 0 feeds every core, large enough
// that claiming a task costs nothing beside compressing it.
constexpr int32_t kBlockRowsPerTask = 8;

// Rounds up, so a side of 1 to 4 takes one block and a side of 5 takes two.
int32_t BlocksAlong(int32_t side) { return (side + 3) / 4; }

struct Task {
  int32_t image;
  int32_t firstBlockRow;
  int32_t blockRows;
};

void CompressBlockRows(const S3tcImage& image, int32_t bytesPerTexel, int32_t firstBlockRow, int32_t blockRows,
                       uint8_t* out) {
  const int32_t blockBytes = bytesPerTexel == 4 ? 16 : 8;
  const int32_t across = BlocksAlong(image.width);
  // out arrives as the start of the whole image's blocks. For a 16 texel wide RGB image, block row
  // 8 starts at 8 * 4 * 8 = 256 bytes.
  out += size_t(firstBlockRow) * across * blockBytes;
  uint8_t rgba[64];
  for (int32_t by = firstBlockRow; by < firstBlockRow + blockRows; ++by) {
    for (int32_t bx = 0; bx < across; ++bx) {
      for (int32_t row = 0; row < 4; ++row) {
        // With a height of 5, the second block row reads rows 4, 4, 4, 4.
        const int32_t y = std::min(by * 4 + row, image.height - 1);
        const uint8_t* line = image.texels + size_t(y) * image.width * bytesPerTexel;
        for (int32_t column = 0; column < 4; ++column) {
          const int32_t x = std::min(bx * 4 + column, image.width - 1);
          const uint8_t* texel = line + size_t(x) * bytesPerTexel;
          uint8_t* to = rgba + (row * 4 + column) * 4;
          to[0] = texel[0];
          to[1] = texel[1];
          to[2] = texel[2];
          to[3] = bytesPerTexel == 4 ? texel[3] : 255;
        }
      }
      stb_compress_dxt_block(out, rgba, bytesPerTexel == 4, STB_DXT_NORMAL);
      out += blockBytes;
    }
  }
}

}  // namespace

size_t S3tcBytes(int32_t width, int32_t height, int32_t bytesPerTexel) {
  return size_t(BlocksAlong(width)) * BlocksAlong(height) * (bytesPerTexel == 4 ? 16 : 8);
}

void CompressS3tc(const std::vector<S3tcImage>& images, int32_t bytesPerTexel, std::vector<std::vector<uint8_t>>* out) {
  // All buffers get their final size before any task runs, since the tasks write through data()
  // pointers that a later resize could move.
  out->resize(images.size());
  std::vector<Task> tasks;
  for (int32_t i = 0; i < int32_t(images.size()); ++i) {
    (*out)[i].resize(S3tcBytes(images[i].width, images[i].height, bytesPerTexel));
    const int32_t rows = BlocksAlong(images[i].height);
    for (int32_t first = 0; first < rows; first += kBlockRowsPerTask)
      tasks.push_back({i, first, std::min(kBlockRowsPerTask, rows - first)});
  }
  ParallelFor(int32_t(tasks.size()), [&](int32_t t) {
    const Task& task = tasks[t];
    CompressBlockRows(images[task.image], bytesPerTexel, task.firstBlockRow, task.blockRows,
                      (*out)[task.image].data());
  });
}

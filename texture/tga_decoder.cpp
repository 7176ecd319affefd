#include "texture/tga_decoder.h"

#include <cstring>

#include "texture/image_limits.h"
#include "texture/image_rows.h"
#include "vfs/virtual_file.h"

namespace {

constexpr int32_t kHeaderSize = 18;
constexpr uint8_t kTypeTrueColor = 2;
constexpr uint8_t kTypeTrueColorRle = 10;
constexpr uint8_t kRightToLeft = 0x10;
constexpr uint8_t kTopToBottom = 0x20;

// Streams the file through a small buffer: a virtual Read per texel would dominate the decode.
class ByteSource {
 public:
  explicit ByteSource(VirtualFile* file) : file_(file) {}

  // Copies up to `count` bytes; fewer only at the end of the file.
  int32_t Read(uint8_t* destination, int32_t count) {
    int32_t done = 0;
    while (done < count) {
      if (pos_ == len_ && !Refill()) break;
      int32_t n = len_ - pos_;
      if (n > count - done) n = count - done;
      std::memcpy(destination + done, buffer_ + pos_, size_t(n));
      pos_ += n;
      done += n;
    }
    return done;
  }

  bool Skip(int32_t count) {
    uint8_t scratch[256];
    while (count > 0) {
      const int32_t n = count < int32_t(sizeof scratch) ? count : int32_t(sizeof scratch);
      if (Read(scratch, n) != n) return false;
      count -= n;
    }
    return true;
  }

  // The file is at its end once every buffered byte is used and the file has no more.
  bool AtEnd() {
    if (pos_ < len_) return false;
    return ended_ || file_->Eof();
  }

 private:
  bool Refill() {
    if (ended_) return false;
    pos_ = 0;
    len_ = file_->Read(buffer_, int32_t(sizeof buffer_));
    if (len_ < 0) len_ = 0;
    if (len_ < int32_t(sizeof buffer_)) ended_ = true;
    return len_ > 0;
  }

  VirtualFile* file_;
  uint8_t buffer_[4096];
  int32_t pos_ = 0;
  int32_t len_ = 0;
  bool ended_ = false;
};

// Reads `count` texels of the file's depth into B, G, R, A texels; 24-bit texels get A = 255.
// Returns the number of whole texels read.
int32_t ReadTexels(ByteSource& source, uint8_t* out, int32_t count, int32_t bytesPerTexel) {
  if (bytesPerTexel == 4) return source.Read(out, count * 4) / 4;
  uint8_t chunk[3 * 512];
  int32_t done = 0;
  while (done < count) {
    int32_t n = count - done < 512 ? count - done : 512;
    const int32_t got = source.Read(chunk, n * 3) / 3;
    for (int32_t i = 0; i < got; ++i) {
      uint8_t* t = out + size_t(done + i) * 4;
      t[0] = chunk[i * 3];
      t[1] = chunk[i * 3 + 1];
      t[2] = chunk[i * 3 + 2];
      t[3] = 255;
    }
    done += got;
    if (got < n) break;
  }
  return done;
}

void DecodeRunLength(ByteSource& source, uint8_t* texels, int32_t total, int32_t bytesPerTexel) {
  int32_t produced = 0;
  while (produced < total) {
    uint8_t header;
    if (source.Read(&header, 1) != 1) break;
    int32_t n = (header & 0x7F) + 1;
    // A packet running past the image is cut at its end rather than stored beyond it.
    if (n > total - produced) n = total - produced;
    uint8_t* out = texels + size_t(produced) * 4;
    if (header & 0x80) {
      uint8_t texel[4];
      if (ReadTexels(source, texel, 1, bytesPerTexel) != 1) break;
      for (int32_t i = 0; i < n; ++i) std::memcpy(out + size_t(i) * 4, texel, 4);
      produced += n;
    } else {
      const int32_t got = ReadTexels(source, out, n, bytesPerTexel);
      produced += got;
      if (got < n) break;
    }
    if (source.AtEnd()) break;
  }
}

}  // namespace

std::unique_ptr<uint8_t[]> DecodeTga(VirtualFile* file, int32_t* width, int32_t* height, int32_t maxSide) {
  *width = 0;
  *height = 0;
  if (!file) return nullptr;
  ByteSource source(file);
  uint8_t header[kHeaderSize];
  if (source.Read(header, kHeaderSize) != kHeaderSize) return nullptr;
  const uint8_t idLength = header[0];
  const uint8_t type = header[2];
  const int32_t w = header[12] | (header[13] << 8);
  const int32_t h = header[14] | (header[15] << 8);
  const uint8_t depth = header[16];
  const uint8_t descriptor = header[17];
  if ((depth != 24 && depth != 32) || w == 0 || h == 0) return nullptr;
  if (type != kTypeTrueColor && type != kTypeTrueColorRle) return nullptr;
  if (!source.Skip(idLength)) return nullptr;

  const int32_t bytesPerTexel = depth / 8;
  // Raw data holds one texel per bytesPerTexel bytes; the smallest run-length packet (a run) is
  // a header byte and one texel, and stands for at most 128 texels.
  const int64_t dataBytes = int64_t(file->Size()) - kHeaderSize - idLength;
  const int64_t producible =
      type == kTypeTrueColor ? dataBytes / bytesPerTexel : (dataBytes + bytesPerTexel) / (1 + bytesPerTexel) * 128;
  if (!ImageSizeAllowed("TGA", w, h, maxSide, file->Size(), producible)) return nullptr;
  std::unique_ptr<uint8_t[]> texels = AllocateImage(w, h, true);
  if (!texels) return nullptr;
  const int32_t total = w * h;
  if (type == kTypeTrueColor) {
    ReadTexels(source, texels.get(), total, bytesPerTexel);
  } else if (!source.AtEnd()) {
    DecodeRunLength(source, texels.get(), total, bytesPerTexel);
  }
  if (descriptor & kRightToLeft) MirrorRows(texels.get(), w, h);
  if (descriptor & kTopToBottom) FlipRows(texels.get(), w, h);
  *width = w;
  *height = h;
  return texels;
}

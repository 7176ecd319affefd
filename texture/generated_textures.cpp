// Textures computed instead of loaded: grey noise, the tonal colour ramp, the stand-in tonal
// hatching and the normalization cube map. They follow the same key, cache and registration protocol as loaded maps, so each
// distinct one exists once; all are uploaded uncompressed.
#include <cmath>
#include <cstring>

#include "platform/gl/gl.h"
#include "texture/mipmaps.h"
#include "texture/pseudo_random.h"
#include "texture/texture_manager.h"
#include "texture/texture_upload.h"

namespace {

// Writes trunc(v * 255) into one channel of texels from ... to - 1, v running from `start` and
// growing by (end - start) / (to - from) per texel, clamped to 0 ... 1.
void Ramp(uint8_t* texels, int32_t bpt, int32_t count, int32_t from, int32_t to, float start, float end,
          int32_t channel) {
  if (to <= from) return;
  const float step = (end - start) / float(to - from);
  float v = start;
  for (int32_t x = from; x < to && x < count; ++x) {
    if (x >= 0) texels[size_t(x) * bpt + channel] = uint8_t(int32_t(v * 255.0f));
    v += step;
    v = v < 0 ? 0 : v > 1 ? 1 : v;
  }
}

// The direction of texel (i, j) of face f, in GL face order +X, -X, +Y, -Y, +Z, -Z.
void CubeDirection(int face, float s, float t, float d[3]) {
  switch (face) {
    case 0: d[0] = 1; d[1] = -t; d[2] = -s; break;
    case 1: d[0] = -1; d[1] = -t; d[2] = s; break;
    case 2: d[0] = s; d[1] = 1; d[2] = t; break;
    case 3: d[0] = s; d[1] = -1; d[2] = -t; break;
    case 4: d[0] = s; d[1] = -t; d[2] = 1; break;
    default: d[0] = -s; d[1] = -t; d[2] = -1; break;
  }
}

}  // namespace

Texture* TextureManager::CreateNoise(int32_t size) {
  const std::string key = MakeKey("noise", "", float(size), float(size), float(size));
  bool hit = false;
  Texture* t = Acquire(key, &hit);
  if (hit) return t;
  t->bitsPerPixel = 24;
  t->kind = TEXTYPE_2D;
  t->width = size;
  t->height = size;
  const size_t count = size_t(size) * size;
  t->pixels.reset(new uint8_t[count * 3]);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t grey = uint8_t(random.Next() & 0xFF);
    t->pixels[i * 3] = t->pixels[i * 3 + 1] = t->pixels[i * 3 + 2] = grey;
  }
  const bool savedS3tc = s3tc;
  s3tc = false;
  BuildMipmaps(t);
  Finish(t, key);
  s3tc = savedS3tc;
  return t;
}

Texture* TextureManager::CreateTonalFade(int32_t size, bool withAlpha) {
  const std::string key = MakeKey("tonalfade", "", float(size), withAlpha ? 1.0f : 0.0f, 0);
  bool hit = false;
  Texture* t = Acquire(key, &hit);
  if (hit) return t;
  const int32_t bpt = withAlpha ? 4 : 3;
  t->bitsPerPixel = bpt * 8;
  t->kind = TEXTYPE_2D;
  t->width = size;
  t->height = 1;
  t->pixels.reset(new uint8_t[size_t(size) * bpt]());
  uint8_t* p = t->pixels.get();
  const int32_t n = size;
  if (withAlpha) {
    const int32_t f = n / 4;
    Ramp(p, bpt, n, 0, f, 0, 1, 0);
    Ramp(p, bpt, n, f, 2 * f, 1, 0, 0);
    Ramp(p, bpt, n, f, 2 * f, 0, 1, 1);
    Ramp(p, bpt, n, 2 * f, 3 * f, 1, 0, 1);
    Ramp(p, bpt, n, 2 * f, 3 * f, 0, 1, 2);
    Ramp(p, bpt, n, 3 * f, n, 1, 1, 2);
    Ramp(p, bpt, n, 0, n, 1, 1, 3);
    Ramp(p, bpt, n, 3 * f, n, 0, 0, 3);
  } else {
    const int32_t f = n / 3;
    Ramp(p, bpt, n, 0, 2, 0, 0, 0);
    Ramp(p, bpt, n, 2, f, 1, 1, 0);
    Ramp(p, bpt, n, f, 2 * f, 1, 1, 1);
    Ramp(p, bpt, n, 2 * f, n, 1, 1, 2);
  }
  const bool savedS3tc = s3tc;
  s3tc = false;
  Upload(t);
  t->Bind(0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  t->Unbind(0);
  s3tc = savedS3tc;
  t->key = key;
  RegisterTexture(t);
  return t;
}

Texture* TextureManager::CreateTonalHatching(int32_t size) {
  const std::string key = MakeKey("tonalhatching", "", float(size), 0, 0);
  bool hit = false;
  Texture* t = Acquire(key, &hit);
  if (hit) return t;
  t->bitsPerPixel = 24;
  t->kind = TEXTYPE_2D;
  t->width = size;
  t->height = size;
  t->pixels.reset(new uint8_t[size_t(size) * size * 3]);
  uint8_t* p = t->pixels.get();
  // Dark ink on white paper: red crossed lines 4 texels apart (the darkest tone), green single
  // lines 4 apart, blue single lines 8 apart (the lightest).
  constexpr uint8_t kPaper = 255, kInk = 40;
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x, p += 3) {
      const bool rising = (x + y) % 4 == 0, falling = (x - y + size) % 4 == 0;
      p[0] = rising || falling ? kInk : kPaper;
      p[1] = rising ? kInk : kPaper;
      p[2] = (x + y) % 8 == 0 ? kInk : kPaper;
    }
  BuildTonalMipmaps(t, random);
  return FinishTonalMap(t, key);
}

Texture* TextureManager::CreateNormalizationCubeMap(int32_t size) {
  // Off before the key is made, so the key never holds the word s3tc.
  const bool savedS3tc = s3tc;
  s3tc = false;
  const std::string key = MakeKey("normalizationcubemap", "", float(size), float(size), float(size));
  bool hit = false;
  Texture* t = Acquire(key, &hit);
  if (hit) {
    s3tc = savedS3tc;
    return t;
  }
  t->bitsPerPixel = 24;
  t->kind = TEXTYPE_CUBE;
  t->width = size;
  t->height = size;
  const size_t faceTexels = size_t(size) * size;
  t->pixels.reset(new uint8_t[faceTexels * 3 * 6]);
  uint8_t* out = t->pixels.get();
  for (int face = 0; face < 6; ++face) {
    for (int32_t j = 0; j < size; ++j) {
      for (int32_t i = 0; i < size; ++i) {
        const float s = (float(i) + 0.5f) / float(size) * 2.0f - 1.0f;
        const float tt = (float(j) + 0.5f) / float(size) * 2.0f - 1.0f;
        float d[3];
        CubeDirection(face, s, tt, d);
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int c = 0; c < 3; ++c) *out++ = uint8_t(int32_t(d[c] / length * 127.0f + 128.0f));
      }
    }
  }
  BuildMipmaps(t);
  Finish(t, key);
  s3tc = savedS3tc;
  return t;
}

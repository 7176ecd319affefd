/*
 * Computes on the CPU the picture a gallery case should show at one time, so that captures can be
 * checked without a reference file. ModelGalleryFrame parses the case, loads its PNG footage with
 * rows from the bottom, then draws the active layers from last to first into a float frame. For a
 * layer, the streams give a placement, the placement an inverse mapping, and a pixel centre mapped
 * through it a bilinear sample that passes through Fragment and Blend. A mask built beside the
 * frame records the pixels where the GL result may differ. CompareModelled then skips those
 * pixels.
 */
#include "tests/gallery/gallery_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "composition/layer.h"
#include "footage/blend_mode.h"
#include "footage/post_effect.h"
#include "tools/vaec/vae_document.h"

namespace {

using Rgba = std::array<float, 4>;

// RGBA texels, rows from the bottom (texture coordinate t = 0 is the picture's lower edge).
struct Texels {
  int32_t width = 0, height = 0;
  std::vector<Rgba> texels;
  // Clamping repeats the border texel for outside coordinates, which Bilinear relies on at the
  // edges. The picture must not be empty, or the clamp's upper bound would fall below its lower
  // one.
  Rgba At(int32_t x, int32_t y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return texels[size_t(y) * width + x];
  }
};

bool LoadPngTexels(const std::string& path, Texels* texels, std::string* error) {
  std::vector<uint8_t> rgba;
  if (!ReadPngPixels(path, true, &texels->width, &texels->height, &rgba, error)) return false;
  texels->texels.resize(size_t(texels->width) * texels->height);
  for (int32_t y = 0; y < texels->height; ++y) {
    for (int32_t x = 0; x < texels->width; ++x) {
      // Turns the rows over: in a picture 4 high, y = 0 reads PNG row 3.
      const uint8_t* p = &rgba[(size_t(texels->height - 1 - y) * texels->width + x) * 4];
      texels->texels[size_t(y) * texels->width + x] = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }
  }
  return true;
}

// Linear interpolation between keys; one key is a constant; before the first and after the
// last key the end values hold.
void Evaluate(const VaeStream& stream, float t, float* out, int32_t n) {
  int32_t k = stream.KeyCount(), v = stream.valuesPerKey;
  n = std::min(n, v);
  // Without keys the output is left untouched, so the value the caller put there serves as the
  // default.
  if (k == 0 || n <= 0) return;
  const float* keys = stream.keys.data();
  // A key is its time followed by v values, packed without gaps: with v = 2, key 3 starts at float
  // 9.
  auto key = [&](int32_t i) { return keys + size_t(i) * (v + 1); };
  if (k == 1 || t <= key(0)[0]) {
    std::copy(key(0) + 1, key(0) + 1 + n, out);
  } else if (t >= key(k - 1)[0]) {
    std::copy(key(k - 1) + 1, key(k - 1) + 1 + n, out);
  } else {
    for (int32_t i = 0; i + 1 < k; ++i) {
      if (key(i)[0] <= t && t <= key(i + 1)[0]) {
        // Keys (1, 10) and (3, 20) at t = 1.5 give f = 0.25 and the value 12.5. As long as key
        // times do not decrease, two keys at one time cause no division by zero, because the
        // segment ending at that time matches first.
        float f = (t - key(i)[0]) / (key(i + 1)[0] - key(i)[0]);
        for (int32_t j = 0; j < n; ++j) out[j] = key(i)[1 + j] + f * (key(i + 1)[1 + j] - key(i)[1 + j]);
        return;
      }
    }
  }
}

// The zero defaults matter: a layer without a scale or opacity stream keeps 0 there, and
// ModelGalleryFrame then skips it.
struct Placed {
  float position[2] = {}, rotation = 0, scale[2] = {}, opacity = 0, anchor[2] = {};
};

// Reads the first five streams by position: position, rotation, scale, opacity, anchor. The counts
// keep a stream with more values per key from writing past its slot.
Placed Update(const VaeLayer& layer, float t) {
  Placed p;
  float* slots[5] = {p.position, &p.rotation, p.scale, &p.opacity, p.anchor};
  const int32_t counts[5] = {2, 1, 2, 1, 2};
  for (size_t i = 0; i < std::min<size_t>(5, layer.streams.size()); ++i) Evaluate(layer.streams[i], t, slots[i], counts[i]);
  return p;
}

// A corner of the layer's frame ([-1, 1] square) in pixels from the lower-left of the window.
void Corner(const VaeLayer& layer, const Placed& p, float x, float y, int32_t w, int32_t h, float* X, float* Y) {
  // Half the stored rotation is applied, and a positive one turns clockwise on screen: a stored
  // value of pi makes a quarter turn.
  float a = -0.5f * p.rotation, c = std::cos(a), n = std::sin(a);
  // Goes from the unit square to layer pixels, then relative to the anchor, then by scale to a
  // fraction of the window. With width 100, anchor 50 and scale 0.01, the right edge lies 0.5
  // window widths from the position when unrotated.
  float xp = ((x + 1) * layer.record.width * 0.5f - p.anchor[0]) * p.scale[0];
  float yp = ((y + 1) * layer.record.height * 0.5f - p.anchor[1]) * p.scale[1];
  *X = (p.position[0] + c * xp - 0.7501876f * n * yp) * float(w);
  *Y = ((1 - p.position[1]) + c * yp + 1.333f * n * xp) * float(h);
}

// Maps a window point to the layer's texture coordinates (u, v), each 0 to 1 across the frame.
struct Frame {
  // The window position of the lower-left corner, and the 2x2 inverse by rows. They are meaningful
  // for mapping only when ok is true.
  float ox, oy, inv[4];
  bool ok = false;
  void Map(float x, float y, float* u, float* v) const {
    x -= ox;
    y -= oy;
    *u = inv[0] * x + inv[1] * y;
    *v = inv[2] * x + inv[3] * y;
  }
  // The far edges are excluded, so two frames that share an edge do not both claim a point on it.
  bool Inside(float x, float y) const {
    float u, v;
    Map(x, y, &u, &v);
    return u >= 0 && u < 1 && v >= 0 && v < 1;
  }
};

// Three corners are enough because the placement is affine: the two edge vectors from the
// lower-left corner form a matrix, and its inverse takes window offsets to (u, v). An unrotated
// frame of 80x60 pixels has det 4800 and inv[0] = 60 / 4800 = 1/80, so 40 pixels to the right is u
// = 0.5.
Frame MakeFrame(const VaeLayer& layer, const Placed& p, int32_t w, int32_t h) {
  Frame f;
  float x1, y1, x2, y2;
  Corner(layer, p, -1, -1, w, h, &f.ox, &f.oy);
  Corner(layer, p, 1, -1, w, h, &x1, &y1);
  Corner(layer, p, -1, 1, w, h, &x2, &y2);
  float ax = x1 - f.ox, ay = y1 - f.oy, bx = x2 - f.ox, by = y2 - f.oy;
  float det = ax * by - bx * ay;
  // det is a signed area, negative for a mirrored layer, hence the absolute value. A collapsed
  // frame returns with ok false and inv unset.
  if (std::fabs(det) < 1e-6f) return f;
  f.inv[0] = by / det;
  f.inv[1] = -bx / det;
  f.inv[2] = -ay / det;
  f.inv[3] = ax / det;
  f.ok = true;
  return f;
}

float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
float Quantise(float x) { return std::nearbyint(Clamp01(x) * 255.0f) / 255.0f; }

// Bilinear sample at texel coordinates (x, y) (texel centres at whole numbers), edges clamped.
Rgba Bilinear(const Texels& texels, float x, float y) {
  // floor, not truncation, keeps the weights in 0 to 1 for negative positions: x = -0.25 gives ix
  // = -1 and fx = 0.75, and both neighbours clamp to texel 0.
  int32_t ix = int32_t(std::floor(x)), iy = int32_t(std::floor(y));
  float fx = x - float(ix), fy = y - float(iy);
  Rgba c;
  for (int i = 0; i < 4; ++i) {
    float bottom = texels.At(ix, iy)[i] * (1 - fx) + texels.At(ix + 1, iy)[i] * fx;
    float top = texels.At(ix, iy + 1)[i] * (1 - fx) + texels.At(ix + 1, iy + 1)[i] * fx;
    c[i] = bottom * (1 - fy) + top * fy;
  }
  return c;
}

// Glow's picture of a rectangle texture, from the rules of its passes: the pass size is the
// picture's, or the largest of its aspect that fits the window; seven passes each draw the mean
// of four samples one texel off diagonally into a size halved while wider than 40 or higher than
// 30 pixels, each written to the frame buffer in 8 bits; then the small picture is stretched
// back to the pass size, brightened to 2c - 0.375, opaque.
Texels GlowPicture(const Texels& source, int32_t windowWidth, int32_t windowHeight) {
  int32_t w = source.width, h = source.height;
  // Comparing cross products avoids fractions, and 64 bits avoid overflow. A 400x100 picture in a
  // 160x120 window has 48000 >= 16000, so the width becomes 160 and the height 100 * 160 / 400 =
  // 40.
  if (w > windowWidth || h > windowHeight) {
    if (int64_t(w) * windowHeight >= int64_t(h) * windowWidth) {
      h = std::max<int32_t>(1, int32_t(int64_t(h) * windowWidth / w));
      w = windowWidth;
    } else {
      w = std::max<int32_t>(1, int32_t(int64_t(w) * windowHeight / h));
      h = windowHeight;
    }
  }
  auto draw = [](const Texels& from, int32_t cw, int32_t ch, auto&& colour) {
    Texels to;
    to.width = cw;
    to.height = ch;
    to.texels.resize(size_t(cw) * ch);
    for (int32_t j = 0; j < ch; ++j) {
      for (int32_t i = 0; i < cw; ++i) {
        // Maps the target pixel's centre to source texel coordinates. Halving 80 to 40, pixel 0
        // lands on 0.5, midway between texels 0 and 1.
        float s = (float(i) + 0.5f) / float(cw) * float(from.width) - 0.5f;
        float t = (float(j) + 0.5f) / float(ch) * float(from.height) - 0.5f;
        Rgba c = colour(from, s, t);
        to.texels[size_t(j) * cw + i] = {Quantise(c[0]), Quantise(c[1]), Quantise(c[2]), 1};
      }
    }
    return to;
  };
  Texels current = source;
  int32_t cw = w, ch = h;
  for (int32_t pass = 0; pass < 7; ++pass) {
    // The sides shrink independently and stop at their own limit: 160x120 goes to 80x60, then
    // 40x30, and the remaining passes blur at that size.
    if (cw > 40) cw /= 2;
    if (ch > 30) ch /= 2;
    current = draw(current, cw, ch, [](const Texels& from, float s, float t) {
      Rgba mean = {0, 0, 0, 1};
      for (float dx : {-1.0f, 1.0f}) {
        for (float dy : {-1.0f, 1.0f}) {
          Rgba c = Bilinear(from, s + dx, t + dy);
          for (int i = 0; i < 3; ++i) mean[i] += c[i] / 4;
        }
      }
      return mean;
    });
  }
  return draw(current, w, h, [](const Texels& from, float s, float t) {
    Rgba c = Bilinear(from, s, t);
    // Channels up to 0.1875 end black and those from 0.6875 end full; draw clamps the result when
    // it quantises.
    for (int i = 0; i < 3; ++i) c[i] = 2 * c[i] - 0.375f;
    return c;
  });
}

struct DrawEffect {
  int32_t id = -1;  // none, 2 Brightness / Contrast, 3 Invert
  float b = 0, c = 0, keep = 1;
};

// The fragment a layer writes for texel colour tex and primary colour prim, before blending;
// false when the alpha test drops it.
bool Fragment(const Rgba& tex, const Rgba& prim, int32_t mode, const DrawEffect& effect, Rgba* out) {
  float alpha = tex[3] * prim[3];
  Rgba f = {0, 0, 0, alpha};
  if (effect.id == kEffectBrightnessContrast) {
    // Register combiners: (2t - 1) g + o, each general-combiner output clamped to [-1, 1].
    float g = Clamp01(effect.c + 0.5f), o = (effect.b + 1) * 0.5f;
    // With b = c = 0 both g and o are 0.5 and the texel comes back unchanged. With c = 0.5, g is 1
    // and a texel of 0.75 becomes 1. Multiply needs the colour scaled by alpha here because Blend
    // does not do it for that mode.
    for (int i = 0; i < 3; ++i) {
      float spare = std::clamp((2 * tex[i] - 1) * g + o, -1.0f, 1.0f);
      f[i] = Clamp01(mode == kBlendMultiply ? spare * alpha : spare);
    }
  } else if (effect.id == kEffectInvert) {
    // keep is the share of the original colour: a texel of 0.8 with keep 0.25 gives 0.2 * 0.75 +
    // 0.8 * 0.25 = 0.35.
    float k = Clamp01(effect.keep);
    for (int i = 0; i < 3; ++i) f[i] = Clamp01(((1 - tex[i]) * (1 - k) + tex[i] * k) * prim[i]);
  } else if (mode == kBlendMultiply || mode == kBlendScreen) {
    // The premultiply set-up: colour times coverage.
    for (int i = 0; i < 3; ++i) f[i] = tex[i] * prim[i] * alpha;
  } else {
    for (int i = 0; i < 3; ++i) f[i] = tex[i] * prim[i];
  }
  *out = f;
  // The test is strictly greater, and the small margin stops rounding from letting an alpha of
  // exactly 4/255 through.
  return alpha > 4.0f / 255.0f + 1e-6f;
}

// d holds the colour already in the frame. Multiply and Screen use s without its alpha because
// Fragment's premultiply branch has applied it: white at alpha 0.5 arrives as 0.5, and Multiply
// gives 0.5d + 0.5d = d.
void Blend(const Rgba& s, int32_t mode, float* d) {
  for (int i = 0; i < 3; ++i) {
    float v;
    switch (mode) {
      case kBlendAdditive: v = s[i] * s[3] + d[i]; break;
      case kBlendMultiply: v = s[i] * d[i] + d[i] * (1 - s[3]); break;
      case kBlendSubtractive: v = d[i] - s[i] * s[3]; break;
      case kBlendScreen: v = s[i] * (1 - d[i]) + d[i]; break;
      default: v = s[i] * s[3] + d[i] * (1 - s[3]); break;
    }
    // Rounding after each layer, not once at the end, reproduces the 8-bit frame buffer; the clamp
    // also bounds sums above 1 and differences below 0.
    d[i] = Quantise(v);
  }
}

bool Refuse(std::string* error, const std::string& why) {
  *error = "the model cannot draw this case: " + why;
  return false;
}

}  // namespace

// picture is written only on success, whereas checked may already be partly filled when a layer is
// refused.
bool ModelGalleryFrame(const GalleryCase& gallery, float t, GalleryImage* picture, std::vector<uint8_t>* checked,
                       std::string* error) {
  VaeDocument document;
  if (!DocumentFromJson(nlohmann::ordered_json::parse(gallery.description), &document, error)) return false;
  if (!document.composition) return Refuse(error, "no composition");
  std::map<int32_t, Texels> footage;
  for (const VaePreload& p : document.preload) {
    if (footage.count(p.record.footageId)) continue;  // the first footage of an id is the one used
    std::string name = p.file;
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0) return Refuse(error, "footage " + name + " is not a PNG");
    if (!LoadPngTexels(GalleryDir() + "/" + name, &footage[p.record.footageId], error)) return false;
  }

  const int32_t w = gallery.width, h = gallery.height;
  std::vector<float> frame(size_t(w) * h * 3, 0.0f);
  // Marks are only ever cleared from here on, so a pixel left open by a lower layer stays open
  // even under an opaque one.
  checked->assign(size_t(w) * h, 1);
  const std::vector<VaeLayer>& layers = document.composition->layers;
  // The first layer of the file lies on top: draw from the last.
  for (size_t li = layers.size(); li-- > 0;) {
    const VaeLayer& layer = layers[li];
    // The end time is excluded, so of two layers back to back just one shows at the cut. Layers
    // skipped here are not tested for unsupported features.
    if (!(layer.record.start <= t && t < layer.record.end)) continue;
    Placed p = Update(layer, t);
    if (p.opacity < 2.0f / 255.0f || p.scale[0] == 0 || p.scale[1] == 0) continue;

    // Declared outside the branches, like glowed below, because texels may point to it until the
    // pixel loop is done.
    Texels solid;
    const Texels* texels = nullptr;
    Rgba prim = {1, 1, 1, p.opacity};
    if (layer.record.type == kLayerSolid) {
      // Red is the lowest byte and alpha the highest: 0x80FF0000 is blue with alpha 128/255.
      uint32_t c = layer.record.source;
      solid.width = solid.height = 1;
      solid.texels = {{float(c & 255) / 255, float((c >> 8) & 255) / 255, float((c >> 16) & 255) / 255, float(c >> 24) / 255}};
      texels = &solid;
    } else if (layer.record.type == kLayerFootage && footage.count(int32_t(layer.record.source))) {
      texels = &footage[int32_t(layer.record.source)];
    } else {
      return Refuse(error, "layer " + std::to_string(li) + " is neither a solid nor a PNG image");
    }
    int32_t mode = layer.record.blendMode;
    if (mode == kBlendKeepFunction) return Refuse(error, "blend mode 6 depends on what was drawn before");
    if (mode < 0 || mode > 6) mode = 0;

    DrawEffect effect;
    Texels glowed;
    for (const VaeEffect& e : layer.effects) {
      DrawEffect d;
      d.id = e.record.effectId;
      if (d.id == kEffectGlow) {
        // The comparison is by position, so even an effect that would change nothing refuses the
        // case when it stands before Glow.
        if (&e != &layer.effects.front()) return Refuse(error, "Glow after another effect");
        // A solid is 1x1 and would pass as a power of two, hence the separate check of the layer
        // type.
        bool powerOfTwo = !(texels->width & (texels->width - 1)) && !(texels->height & (texels->height - 1));
        if (layer.record.type != kLayerSolid && powerOfTwo) return Refuse(error, "Glow on a mipmapped picture");
        glowed = GlowPicture(*texels, w, h);
        texels = &glowed;
        continue;
      }
      if (d.id == kEffectBrightnessContrast) {
        if (e.streams.size() > 0) Evaluate(e.streams[0], t, &d.b, 1);
        if (e.streams.size() > 1) Evaluate(e.streams[1], t, &d.c, 1);
        // A neutral setting is dropped before the check below, so it does not count as the layer's
        // one draw-time effect.
        if (d.b == 0 && d.c == 0) continue;
      } else if (d.id == kEffectInvert) {
        if (!e.streams.empty()) Evaluate(e.streams[0], t, &d.keep, 1);
        if (d.keep == 1) continue;
      } else {
        return Refuse(error, "effect " + std::to_string(d.id) + " has no model");
      }
      if (effect.id >= 0) return Refuse(error, "two draw-time effects on one layer");
      effect = d;
    }

    Frame f = MakeFrame(layer, p, w, h);
    if (!f.ok) continue;
    // Drawn smaller than its texture, a layer is minified: mipmaps or the minification filter
    // decide there, and the model vouches for none of its pixels.
    float sx0 = f.inv[0] * float(texels->width), sy0 = f.inv[1] * float(texels->width);
    float tx0 = f.inv[2] * float(texels->height), ty0 = f.inv[3] * float(texels->height);
    // Measures the texels crossed by a step of one window pixel along x and y: 64 texels drawn 32
    // pixels wide give 2, which is minified. One texel looks the same at any size.
    bool minified = texels->width * texels->height > 1 &&
                    std::max(std::hypot(sx0, tx0), std::hypot(sy0, ty0)) > 1.0f;
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
        bool inside = f.Inside(cx, cy);
        // A pixel the edge crosses may go either way.
        bool edge = false;
        // Probes near the pixel's four corners; disagreement with the centre means an edge runs
        // through it.
        for (float dy : {0.01f, 0.99f})
          for (float dx : {0.01f, 0.99f}) edge = edge || f.Inside(float(x) + dx, float(y) + dy) != inside;
        // y counts from the bottom while the frame is stored from the top: at height 120, y = 0 is
        // row 119.
        size_t at = size_t(h - 1 - y) * w + x;
        if (edge || (inside && minified)) (*checked)[at] = 0;
        if (!inside) continue;
        float u, v;
        f.Map(cx, cy, &u, &v);
        float sx = u * float(texels->width) - 0.5f, sy = v * float(texels->height) - 0.5f;
        // Outside the first and last texel centres the sample would blend with a wrapped or
        // clamped neighbour. A single texel is its own neighbour, so that axis is exempt.
        if (texels->width > 1 && (sx < 0 || sx > float(texels->width - 1))) (*checked)[at] = 0;
        if (texels->height > 1 && (sy < 0 || sy > float(texels->height - 1))) (*checked)[at] = 0;
        Rgba tex = Bilinear(*texels, sx, sy);
        Rgba out;
        if (Fragment(tex, prim, mode, effect, &out)) Blend(out, mode, &frame[at * 3]);
      }
    }
  }
  picture->width = w;
  picture->height = h;
  picture->rgb.resize(frame.size());
  // The values already sit on 8-bit levels; rounding only removes float error that a plain cast
  // would turn into one level less.
  for (size_t i = 0; i < frame.size(); ++i) picture->rgb[i] = uint8_t(std::nearbyint(frame[i] * 255));
  return true;
}

GalleryDifference CompareModelled(const GalleryImage& actual, const GalleryImage& model,
                                  const std::vector<uint8_t>& checked, int32_t tolerance) {
  GalleryDifference d;
  d.sameSize = actual.width == model.width && actual.height == model.height && actual.rgb.size() == model.rgb.size() &&
               checked.size() * 3 == model.rgb.size();
  // worst and outliers stay 0 on a size mismatch, so a caller has to look at sameSize before them.
  if (!d.sameSize) return d;
  for (size_t p = 0; p < checked.size(); ++p) {
    if (!checked[p]) continue;
    int32_t worst = 0;
    for (size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int32_t(actual.rgb[p * 3 + c]) - int32_t(model.rgb[p * 3 + c])));
    d.worst = std::max(d.worst, worst);
    // Counts pixels, not channels: three channels beyond the tolerance add one.
    if (worst > tolerance) ++d.outliers;
  }
  return d;
}

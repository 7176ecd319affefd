/*
 * Computes pictures texel by texel from formulas and a seeded integer hash, with no random state,
 * so equal arguments give equal pictures. A generator usually hands Fill a lambda from (u, v) to a
 * colour, with v growing downwards; the lambda builds it from Fractal noise, Hue and distances
 * turned into soft masks by Smooth, and layers it with Mix, where later layers cover earlier ones.
 * The lettering is drawn over the finished texels by DrawText, so it has to come last. Bricks and
 * BrickHeights share one layout function, which keeps colour and relief aligned.
 */
#include "demo/showcase/media/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "demo/showcase/media/bitmap_font.h"

namespace {

constexpr float kPi = 3.14159265f;

// Scrambles the lattice point with unsigned arithmetic, where overflow and negative coordinates
// simply wrap. The low 24 bits, which a float holds exactly, are divided by their maximum, so both
// 0 and 1 can occur.
float Hash(int x, int y, int seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xFFFFFF) / float(0xFFFFFF);
}

// Smooth value noise over a grid of `period` cells that wraps, so textures tile.
float Noise(float x, float y, int period, int seed) {
  int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  float fx = x - float(x0), fy = y - float(y0);
  // The S-curve has zero slope at both ends, so neighbouring cells join without a visible crease;
  // 0.25 becomes 0.156.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  // The second modulo is for negative cells, whose remainder is negative in C++: with period 4,
  // cell -1 gives -1 + 4 = 3, and cell 4 gives 0, the same corner as the opposite edge.
  auto at = [&](int i, int j) { return Hash(((i % period) + period) % period, ((j % period) + period) % period, seed); };
  float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
  float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
  return a + (b - a) * fy;
}

// Sum of octaves of Noise over [0, 1) squared, tiling; about 0...1.
float Fractal(float u, float v, int cells, int octaves, int seed) {
  float sum = 0, weight = 0.5f, total = 0;
  for (int o = 0; o < octaves; ++o) {
    // Doubling keeps the period a whole number, so each octave still wraps between u = 0 and u =
    // 1; 4 cells become 4, 8, 16.
    int period = cells << o;
    sum += weight * Noise(u * float(period), v * float(period), period, seed + o);
    total += weight;
    weight *= 0.5f;
  }
  // Three octaves weigh 0.5 + 0.25 + 0.125 = 0.875, so the division restores the full range. At
  // least one octave is needed, or this is 0 / 0.
  return sum / total;
}

Colour Mix(Colour a, Colour b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Three cosines a third of a turn apart. h wraps, so negative values and values above 1 are fine;
// h = 0 gives red 1 with green and blue at 0.25.
Colour Hue(float h) {
  h = h - std::floor(h);
  return {0.5f + 0.5f * std::cos(2 * kPi * h), 0.5f + 0.5f * std::cos(2 * kPi * (h - 1.0f / 3)),
          0.5f + 0.5f * std::cos(2 * kPi * (h - 2.0f / 3)), 1};
}

// The edges may be given in falling order, which turns the ramp round: Smooth(0.09, 0.07, d) is 1
// up to 0.07, 0.5 at 0.08 and 0 from 0.09. They must differ, since their difference is the
// divisor.
float Smooth(float edge0, float edge1, float x) {
  float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Samples at texel centres, so u and v stay strictly between 0 and 1 and a cell index such as
// int(u * 8) ends at 7.
template <typename F>
Picture Fill(int width, int height, F f) {
  Picture p(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.Set(x, y, f((float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height)));
  return p;
}

}  // namespace

Picture TitleCard(const std::string& title, const std::string& subtitle) {
  Picture p(512, 128);
  DrawText(p, (512 - TextWidth(title, 6)) / 2, 14, title, 6, {1, 0.95f, 0.8f, 1});
  DrawText(p, (512 - TextWidth(subtitle, 3)) / 2, 84, subtitle, 3, {0.6f, 0.85f, 1, 1});
  return p;
}

Picture Label(const std::string& text, bool large) {
  int width = large ? 512 : 256, height = large ? 64 : 32, scale = large ? 4 : 2;
  Picture p(width, height);
  // The glyphs count as 7 rows times the scale: a small label starts at (32 - 14) / 2 = 9. A text
  // wider than the picture would start at a negative x.
  DrawText(p, (width - TextWidth(text, scale)) / 2, (height - 7 * scale) / 2, text, scale, {1, 1, 1, 1});
  return p;
}

Picture Plasma(int size) {
  return Fill(size, size, [](float u, float v) {
    float x = u * 2 * kPi, y = v * 2 * kPi;
    float s = std::sin(3 * x) + std::sin(2 * y + 1) + std::sin(2 * x + 3 * y) + std::sin(5 * std::hypot(u - 0.5f, v - 0.5f) * 2 * kPi);
    // The four sines sum to between -4 and 4, so the hue spans -0.4 to 0.6, one whole turn of the
    // colour circle.
    return Hue(s * 0.125f + 0.1f);
  });
}

Picture Landscape(int size) {
  const Colour zenith{0.12f, 0.18f, 0.45f}, horizon{1.0f, 0.62f, 0.35f}, sun{1.0f, 0.95f, 0.75f};
  const float waterline = 0.68f;
  auto sky = [&](float u, float v) {
    Colour c = Mix(zenith, horizon, Smooth(0.0f, waterline, v));
    float d = std::hypot(u - 0.62f, (v - 0.52f) * 1.0f);
    c = Mix(c, sun, Smooth(0.09f, 0.07f, d));
    c = Mix(c, horizon, 0.4f * Smooth(0.3f, 0.0f, d));
    // Two ridges of mountains, the far one paler.
    float far = waterline - 0.14f - 0.12f * Fractal(u, 0.3f, 4, 4, 7);
    // A ridge is a height profile: v is held fixed in the noise so that only u shapes it. This top
    // lies between v = 0.47 and 0.63, and its test comes after the far ridge's so that it covers
    // that one.
    float nearRidge = waterline - 0.05f - 0.16f * Fractal(u, 0.7f, 3, 5, 11);
    if (v > far) c = Mix(c, {0.45f, 0.35f, 0.5f}, 0.85f);
    if (v > nearRidge) c = Mix({0.16f, 0.12f, 0.22f}, {0.1f, 0.16f, 0.12f}, Fractal(u, v, 16, 3, 5));
    return c;
  };
  return Fill(size, size, [&](float u, float v) {
    if (v < waterline) return sky(u, v);
    // The lake mirrors the land above, darker and rippled.
    float depth = v - waterline;
    float ripple = 0.004f * std::sin(v * 300.0f) + 0.01f * (Fractal(u, v * 4, 8, 3, 3) - 0.5f);
    // Depth is stretched by 1.2 on the way up: v = 0.78 reads the sky at 0.56, and the bottom row
    // at about 0.3, so the reflection stays inside the land and sky.
    Colour c = sky(u + ripple, waterline - depth * 1.2f);
    return Mix(c, {0.05f, 0.08f, 0.15f}, 0.35f + depth);
  });
}

Picture Backdrop(int size) {
  return Fill(size, size, [](float u, float v) {
    if (v < 0.5f) {
      // Eight flat steps divided by 7, so the ramp includes both pure black and pure white.
      float g = std::floor(u * 8) / 7;
      return Colour{g, g, g, 1};
    }
    Colour c = Hue(u);
    return Mix(c, {0, 0, 0, 1}, (v - 0.5f) * 1.4f);
  });
}

Picture Orb(int size) {
  return Fill(size, size, [](float u, float v) {
    float d = std::hypot(u - 0.5f, v - 0.5f) * 2;
    Colour c = Mix({1.0f, 0.85f, 0.3f}, {0.1f, 0.4f, 1.0f}, Smooth(0.2f, 0.8f, d));
    // The rings swing the alpha between 0.1 and 1, and the outer ramp brings it to 0 at d = 1,
    // before the picture's corners.
    c.a = Smooth(1.0f, 0.85f, d) * (0.55f + 0.45f * std::cos(d * 18));
    return c;
  });
}

Picture Star(int size) {
  return Fill(size, size, [](float u, float v) {
    float x = u - 0.5f, y = 0.5f - v;
    float a = std::atan2(y, x) - kPi / 2, r = std::hypot(x, y) * 2;
    // Folds the angle into the 72 degree sector around the nearest of five axes. k is about 0.81
    // on an axis and 1 halfway between two, which the next line stretches into an edge radius of
    // 0.45 to 0.95.
    float k = std::cos(kPi / 5) / std::cos(std::fmod(std::fabs(a) + kPi / 5, 2 * kPi / 5) - kPi / 5);
    float edge = 0.45f + 0.5f * (k - 0.81f) / 0.19f;
    Colour c = Mix({1.0f, 0.9f, 0.2f}, {1.0f, 0.3f, 0.1f}, r);
    c.a = Smooth(edge + 0.03f, edge - 0.03f, r);
    return c;
  });
}

Picture Checker(int size, const std::string& text) {
  Picture p = Fill(size, size, [](float u, float v) {
    int i = int(u * 8), j = int(v * 8);
    Colour c = Hue(float(i + 2 * j) / 11);
    return (i + j) % 2 ? Mix(c, {1, 1, 1, 1}, 0.6f) : Mix(c, {0, 0, 0, 1}, 0.3f);
  });
  // The lettering grows with the tiles: size 256 gives scale 8 and text 56 texels high. Below 32
  // the scale would be 0.
  int scale = size / 32;
  DrawText(p, (size - TextWidth(text, scale)) / 2, (size - 7 * scale) / 2, text, scale, {1, 1, 1, 1});
  return p;
}

Picture Dial(int size) {
  return Fill(size, size, [](float u, float v) {
    float x = u - 0.5f, y = v - 0.5f, r = std::hypot(x, y) * 2;
    float ring = Smooth(0.03f, 0.0f, std::fabs(r - 0.9f));
    // The angle in twelfths of a turn, -6 to 6, so a tick sits at each whole number. The seam at
    // -6 and 6 is whole on both sides and shows no break.
    float a = std::atan2(y, x) / (2 * kPi) * 12;
    float tick = Smooth(0.12f, 0.05f, std::fabs(a - std::round(a))) * Smooth(0.66f, 0.7f, r) * Smooth(0.86f, 0.82f, r);
    float hub = Smooth(0.1f, 0.07f, r);
    return Colour{0.9f, 0.95f, 1.0f, std::max({ring, tick, hub})};
  });
}

Picture Hand(int size) {
  return Fill(size, size, [](float u, float v) {
    float x = std::fabs(u - 0.5f) * 2, y = (0.5f - v) * 2;
    // Tapers from 0.08 at the pivot towards the tip; below the pivot the clamp holds it at 0.08
    // for the short tail.
    float width = 0.07f * (1 - std::clamp(y, 0.0f, 1.0f)) + 0.01f;
    float inside = Smooth(width + 0.02f, width, x) * Smooth(-0.12f, -0.08f, y) * Smooth(0.82f, 0.78f, y);
    return Colour{1.0f, 0.35f, 0.2f, inside};
  });
}

namespace {

// Brick coordinates: mortar distance (0 on the joint) and which brick.
struct BrickCell {
  // Twice the fraction of the brick to its nearest side: 0 on the joint, 1 at the centre. Callers
  // take less than 0.06, the outer 3 percent, as mortar.
  float edge;
  int id;
};

BrickCell Brick(float u, float v) {
  float rows = 8, cols = 4;
  float row = std::floor(v * rows);
  float x = u * cols + (int(row) % 2 ? 0.5f : 0);
  float fx = x - std::floor(x), fy = v * rows - row;
  float edge = std::min({fx / cols * 8, (1 - fx) / cols * 8, fy / rows * 16, (1 - fy) / rows * 16});
  return {edge, int(std::floor(x)) * 31 + int(row) * 7};
}

}  // namespace

Picture Bricks(int size) {
  return Fill(size, size, [](float u, float v) {
    BrickCell b = Brick(u, v);
    float grain = Fractal(u, v, 16, 4, 3);
    if (b.edge < 0.06f) return Mix({0.55f, 0.53f, 0.5f}, {0.7f, 0.68f, 0.64f}, grain);
    Colour c = Mix({0.55f, 0.2f, 0.12f}, {0.75f, 0.38f, 0.22f}, Hash(b.id, 0, 1));
    return Mix(c, {0.3f, 0.1f, 0.05f}, grain * 0.5f);
  });
}

Picture BrickHeights(int size) {
  return Fill(size, size, [](float u, float v) {
    BrickCell b = Brick(u, v);
    // The 0.06 limit must match the one in Bricks, or the relief leaves the painted joints. With
    // the grain of at most 0.05 either way, heights stay within 0.05 and 0.95.
    float h = b.edge < 0.06f ? 0.1f : 0.35f + 0.55f * Smooth(0.06f, 0.2f, b.edge);
    h += 0.1f * (Fractal(u, v, 16, 4, 3) - 0.5f);
    return Colour{h, h, h, 1};
  });
}

Picture Detail(int size) {
  return Fill(size, size, [](float u, float v) {
    float g = 0.35f + 0.3f * Fractal(u, v, 32, 3, 9) + 0.15f * Hash(int(u * 1024), int(v * 1024), 2);
    return Colour{g, g, g, 1};
  });
}

Picture Marble(int size) {
  return Fill(size, size, [](float u, float v) {
    float t = std::sin((u + v) * 6 * kPi + 8 * Fractal(u, v, 4, 5, 21));
    // The sixth power thins the veins: t = 0.1 still gives 0.53, but t = 0.5 only 0.016.
    float vein = std::pow(1 - std::fabs(t), 6.0f);
    return Mix({0.92f, 0.9f, 0.86f}, {0.2f, 0.3f, 0.45f}, vein);
  });
}

Picture SkyFace(int size, int face) {
  Picture p(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      float a = (float(x) + 0.5f) / float(size) * 2 - 1, b = (float(y) + 0.5f) / float(size) * 2 - 1;
      // The direction of this texel, with faces in the order LF, RT, UP, DN, FR, BK and the rows
      // of each face top first: up is +y, the side faces look along -x, +x, -z and +z.
      float dx = 0, dy = 0, dz = 0;
      // Sky and ground depend on the direction alone, not on the face, so neighbouring faces agree
      // along their shared edges.
      switch (face) {
        case 0: dx = -1, dy = -b, dz = a; break;
        case 1: dx = 1, dy = -b, dz = -a; break;
        case 2: dx = a, dy = 1, dz = b; break;
        case 3: dx = a, dy = -1, dz = -b; break;
        case 4: dx = a, dy = -b, dz = 1; break;
        default: dx = -a, dy = -b, dz = -1; break;
      }
      float len = std::sqrt(dx * dx + dy * dy + dz * dz);
      dx /= len, dy /= len, dz /= len;
      Colour c;
      if (dy >= 0) {
        c = Mix({1.0f, 0.7f, 0.45f}, {0.15f, 0.3f, 0.75f}, std::pow(dy, 0.5f));
        float sun = dx * 0.6f + dy * 0.3f + dz * 0.74f;
        c = Mix(c, {1, 1, 0.9f}, Smooth(0.985f, 0.995f, sun / 1.0f));
        // Projects the direction onto a flat cloud layer; the added 0.3 keeps the divisor above
        // zero at the horizon.
        float cloud = Fractal(dx / (dy + 0.3f) * 0.3f + 0.5f, dz / (dy + 0.3f) * 0.3f + 0.5f, 4, 4, 13);
        c = Mix(c, {1, 1, 1}, Smooth(0.55f, 0.75f, cloud) * 0.7f);
      } else {
        // A checkered ground that makes reflections readable.
        float gx = dx / -dy, gz = dz / -dy;
        // Compared with 0 rather than 1 because a negative odd sum leaves a remainder of -1.
        bool dark = (int(std::floor(gx * 3)) + int(std::floor(gz * 3))) % 2 != 0;
        c = Mix(dark ? Colour{0.15f, 0.25f, 0.15f} : Colour{0.35f, 0.55f, 0.3f}, {0.6f, 0.55f, 0.5f}, Smooth(-0.3f, 0.0f, dy));
      }
      p.Set(x, y, c);
    }
  }
  return p;
}

Picture Holes(int size) {
  return Fill(size, size, [](float u, float v) {
    float fx = u * 4 - std::floor(u * 4) - 0.5f, fy = v * 4 - std::floor(v * 4) - 0.5f;
    float g = Smooth(0.28f, 0.32f, std::hypot(fx, fy));
    return Colour{g, g, g, 1};
  });
}

Picture Hatching(int size, int level) {
  return Fill(size, size, [level, size](float u, float v) {
    // Strokes along one diagonal; denser levels add the other diagonal and then the horizontal.
    float ink = 0;
    auto strokes = [&](float s, int lines, float width, int seed) {
      float f = s * float(lines);
      // The shift depends on the stroke's number, so a stroke stays straight while the spacing
      // turns uneven, by at most 0.125 of a stroke either way.
      float jitter = 0.25f * (Hash(int(std::floor(f)), 0, seed) - 0.5f);
      return Smooth(width, width * 0.4f, std::fabs(f - std::floor(f) - 0.5f + jitter));
    };
    int lines = size / 8;
    // Taking the maximum keeps crossings from getting darker than a single stroke. Seeds are fixed
    // per direction, so a denser level contains the strokes of the sparser ones.
    ink = std::max(ink, strokes(u + v, lines, 0.2f, 1));
    if (level >= 1) ink = std::max(ink, strokes(u - v + 1, lines, 0.22f, 2));
    if (level >= 2) ink = std::max(ink, strokes(v, lines, 0.26f, 3));
    float g = 1 - 0.9f * ink;
    return Colour{g, g, g, 1};
  });
}

Picture FurSpeckles(int size) {
  return Fill(size, size, [size](float u, float v) {
    float h = Hash(int(u * float(size)), int(v * float(size)), 17);
    // Hash values up to 0.55 stay black, leaving roughly 45 percent of the texels lit, rescaled to
    // the full brightness range.
    float g = h > 0.55f ? (h - 0.55f) / 0.45f : 0;
    return Colour{g, g * 0.85f, g * 0.6f, 1};
  });
}

Picture LightPools(int size) {
  return Fill(size, size, [](float u, float v) {
    // The material scene's floor spans x from -4 to 36 and z from -4 to 4; its objects stand
    // at x = 0, 3, ... 30, and each gets a warm pool of light on a dim blue ground.
    float x = u * 40 - 4, z = (v - 0.5f) * 8;
    // The nearest object alone is enough: halfway between two, at distance 1.5, a pool has faded
    // to about 0.02. For x = 7, k is 2 and the pool's centre 6; the clamp stops the row at x = 30.
    float k = std::clamp(std::round(x / 3), 0.0f, 10.0f);
    float pool = Smooth(1.6f, 0.4f, std::hypot(x - 3 * k, z));
    return Mix({0.3f, 0.33f, 0.45f}, {1.0f, 0.92f, 0.75f}, pool);
  });
}

// Seeded random texture shader set-ups drawn through the generated fragment program and
// compared with a CPU model written from NV_texture_shader: every carried operation, every
// base format, every texture environment, missing and incomplete textures, the consistency
// rules that follow from them and the constant eye.
#include <algorithm>
#include <cmath>

#include "tests/gl/combiner_reference.h"
#include "tests/gl/gl_layer_fixture.h"
#include "tests/support/seeded_random.h"

namespace {

using TextureShaderRandom = GlLayerTest;

struct BaseFormat {
  GLenum internal, base;
};
const BaseFormat kFormats[] = {{GL_ALPHA8, GL_ALPHA},         {GL_LUMINANCE8, GL_LUMINANCE},
                               {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA},
                               {GL_INTENSITY8, GL_INTENSITY}, {GL_RGB8, GL_RGB},
                               {GL_RGBA8, GL_RGBA}};
const GLenum kModes[] = {GL_MODULATE, GL_REPLACE, GL_ADD, GL_DECAL, GL_BLEND};

enum TextureState { kComplete, kMissing, kIncomplete };

struct Unit {
  GLenum op = GL_NONE;
  int previous = 0;
  bool expand = false;
  BaseFormat format{};
  TextureState texture = kComplete;
  uint8_t texels[4][4] = {};  // 2D: 2x2; 1D: the first two
  uint8_t faces[6][4] = {};   // cube: one colour per face
  bool span = true;           // (s, t) follow the pixel; else fixed
  float coord[4] = {0, 0, 0, 1};
  GLenum mode = GL_MODULATE;
  float envColour[4] = {};
  GLenum cull[4] = {GL_GEQUAL, GL_GEQUAL, GL_GEQUAL, GL_GEQUAL};
  float eye[3] = {0, 0, -1};
};

struct ShaderSetUp {
  Unit units[4];
  float primary[4];
};

GLenum TargetOf(GLenum op) {
  switch (op) {
    case GL_TEXTURE_1D:
    case GL_TEXTURE_2D: return op;
    case GL_TEXTURE_CUBE_MAP:
    case GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV:
    case GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV: return GL_TEXTURE_CUBE_MAP;
    default: return 0;
  }
}

ShaderSetUp MakeSetUp(uint32_t seed) {
  SeededRandom r{seed * 747796405u + 3};
  ShaderSetUp s;
  for (float& c : s.primary) c = r.Unit();
  for (int i = 0; i < 4; ++i) {
    Unit& u = s.units[i];
    static const GLenum kOps[] = {GL_NONE, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_2D,
                                  GL_TEXTURE_CUBE_MAP, GL_PASS_THROUGH_NV, GL_CULL_FRAGMENT_NV,
                                  GL_DOT_PRODUCT_NV, GL_DOT_PRODUCT_NV,
                                  GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV,
                                  GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV};
    u.op = kOps[r.Below(11)];
    // Keep the operations where the text allows them (elsewhere glTexEnv refuses them).
    if (u.op == GL_DOT_PRODUCT_NV && (i == 0 || i == 3)) u.op = GL_TEXTURE_2D;
    if (TargetOf(u.op) == GL_TEXTURE_CUBE_MAP && u.op != GL_TEXTURE_CUBE_MAP && i < 3) {
      u.op = GL_PASS_THROUGH_NV;
    }
    // A reflection mostly gets the two dot products it needs.
    if (i == 3 && u.op != GL_TEXTURE_CUBE_MAP && TargetOf(u.op) && r.Below(4)) {
      s.units[1].op = s.units[2].op = GL_DOT_PRODUCT_NV;
    }
    u.previous = i ? r.Below(i) : 0;
    u.expand = r.Below(2);
    u.format = kFormats[r.Below(6)];
    int state = r.Below(8);
    u.texture = state == 0 ? kMissing : state == 1 ? kIncomplete : kComplete;
    for (auto& t : u.texels)
      for (uint8_t& c : t) c = uint8_t(r.Below(256));
    for (auto& f : u.faces)
      for (uint8_t& c : f) c = uint8_t(r.Below(256));
    u.span = r.Below(3) != 0;
    for (int c = 0; c < 3; ++c) u.coord[c] = r.Between(-1.0f, 1.0f);
    u.coord[3] = r.Between(0.5f, 1.5f);
    u.mode = kModes[r.Below(5)];
    for (float& c : u.envColour) c = r.Unit();
    for (GLenum& c : u.cull) c = r.Below(2) ? GL_LESS : GL_GEQUAL;
    for (float& c : u.eye) c = r.Between(-1.0f, 1.0f);
  }
  // Reflections read units 1 and 2, so their previous inputs and its own lie before them.
  s.units[3].previous = 0;
  for (int i : {1, 2}) {
    if (s.units[3].op != GL_TEXTURE_CUBE_MAP && TargetOf(s.units[3].op)) s.units[i].previous = 0;
  }
  return s;
}

// ---- The CPU model

struct Model {
  const ShaderSetUp& s;
  GLenum ops[4];            // what each stage runs after the consistency rules
  float rgba[4][4] = {};    // texture unit RGBA results of one pixel
  float dots[4] = {};

  explicit Model(const ShaderSetUp& setUp) : s(setUp) {
    for (int i = 0; i < 4; ++i) ops[i] = Effective(i);
  }

  static bool GivesRgba(GLenum op) {
    return op == GL_TEXTURE_1D || op == GL_TEXTURE_2D || op == GL_TEXTURE_CUBE_MAP ||
           op == GL_PASS_THROUGH_NV || op == GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV ||
           op == GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV;
  }

  GLenum Effective(int i) const {
    const Unit& u = s.units[i];
    if (TargetOf(u.op) && u.texture != kComplete) return GL_NONE;  // target not consistent
    bool previousOk = u.previous < i && GivesRgba(ops[u.previous]);
    if (u.op == GL_DOT_PRODUCT_NV && !previousOk) return GL_NONE;
    if (u.op == GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV ||
        u.op == GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV) {
      if (i < 2 || !previousOk || u.previous >= i - 2 || ops[i - 1] != GL_DOT_PRODUCT_NV ||
          ops[i - 2] != GL_DOT_PRODUCT_NV)
        return GL_NONE;
    }
    return u.op;
  }

  void Coordinates(int i, int px, int py, float c[4]) const {
    const Unit& u = s.units[i];
    std::copy(u.coord, u.coord + 4, c);
    if (u.span) {
      c[0] = 0.25f + 0.5f * float(px);
      c[1] = 0.25f + 0.5f * float(py);
      c[3] = 1.0f;
    }
  }

  // The texel as the unit's RGBA result: ALPHA (1, 1, 1, A), L (L, L, L, 1), LA (L, L, L, A),
  // I (I, I, I, I), RGB (R, G, B, 1).
  static void AsResult(GLenum base, const uint8_t t[4], float out[4]) {
    float v[4];
    for (int c = 0; c < 4; ++c) v[c] = t[c] / 255.0f;
    switch (base) {
      case GL_ALPHA: out[0] = out[1] = out[2] = 1, out[3] = v[3]; break;
      case GL_LUMINANCE: out[0] = out[1] = out[2] = v[0], out[3] = 1; break;
      case GL_LUMINANCE_ALPHA: out[0] = out[1] = out[2] = v[0], out[3] = v[3]; break;
      case GL_INTENSITY: out[0] = out[1] = out[2] = out[3] = v[0]; break;
      case GL_RGB: std::copy(v, v + 3, out), out[3] = 1; break;
      default: std::copy(v, v + 4, out);
    }
  }

  // The texel of a 2-texel wide repeating texture at coordinate s, nearest filtering; false
  // when s lies too close to a texel edge to call.
  static bool Texel(float s, int* x) {
    float t = s * 2.0f;
    if (std::fabs(t - std::round(t)) < 0.02f) return false;
    *x = ((int(std::floor(t)) % 2) + 2) % 2;
    return true;
  }

  // Face of a direction by its major axis; false when two axes are too close to call.
  static bool Face(const float d[3], int* f) {
    float a[3] = {std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2])};
    int m = int(std::max_element(a, a + 3) - a);
    for (int k = 0; k < 3; ++k)
      if (k != m && a[k] > 0.97f * a[m]) return false;
    *f = 2 * m + (d[m] < 0 ? 1 : 0);
    return true;
  }

  // The colour of pixel (px, py), or false when the model cannot call a cube face.
  bool Pixel(int px, int py, float out[4], bool* culled) {
    *culled = false;
    for (int i = 0; i < 4; ++i) {
      const Unit& u = s.units[i];
      float c[4];
      Coordinates(i, px, py, c);
      float* res = rgba[i];
      std::fill(res, res + 4, 0.0f);
      switch (ops[i]) {
        case GL_TEXTURE_1D:
        case GL_TEXTURE_2D: {
          int x, y = 0;
          if (!Texel(c[0] / c[3], &x)) return false;
          if (ops[i] == GL_TEXTURE_2D && !Texel(c[1] / c[3], &y)) return false;
          AsResult(u.format.base, u.texels[y * 2 + x], res);
          break;
        }
        case GL_TEXTURE_CUBE_MAP: {
          int f;
          if (!Face(c, &f)) return false;
          AsResult(u.format.base, u.faces[f], res);
          break;
        }
        case GL_PASS_THROUGH_NV:
          for (int k = 0; k < 4; ++k) res[k] = std::clamp(c[k], 0.0f, 1.0f);
          break;
        case GL_CULL_FRAGMENT_NV:
          for (int k = 0; k < 4; ++k)
            if ((u.cull[k] == GL_LESS) != (c[k] < 0)) *culled = true;
          break;
        case GL_DOT_PRODUCT_NV:
        case GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV:
        case GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV: {
          dots[i] = ReferenceDotProduct(c, rgba[u.previous], u.expand);
          if (ops[i] == GL_DOT_PRODUCT_NV) break;
          float n[3] = {dots[i - 2], dots[i - 1], dots[i]}, e[3], rv[3];
          float q[3][4];
          for (int k = 0; k < 3; ++k) Coordinates(i - 2 + k, px, py, q[k]);
          for (int k = 0; k < 3; ++k) e[k] = q[k][3];
          if (ops[i] == GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV) std::copy(u.eye, u.eye + 3, e);
          ReferenceReflect(n, e, rv);
          int f;
          if (!std::isfinite(rv[0] + rv[1] + rv[2]) || !Face(rv, &f)) return false;
          AsResult(u.format.base, u.faces[f], res);
          break;
        }
        default: break;
      }
    }
    // The environments: NONE, cull and dot product stages pass the colour; pass-through
    // counts as RGBA.
    float cf[4];
    for (int k = 0; k < 4; ++k) cf[k] = ToByte(s.primary[k]) / 255.0f;
    for (int i = 0; i < 4; ++i) {
      GLenum op = ops[i];
      if (op == GL_NONE || op == GL_CULL_FRAGMENT_NV || op == GL_DOT_PRODUCT_NV) continue;
      GLenum base = op == GL_PASS_THROUGH_NV ? GL_RGBA : s.units[i].format.base;
      float t[4], c[4], next[4];
      std::copy(rgba[i], rgba[i] + 4, t);
      for (int k = 0; k < 4; ++k) c[k] = ToByte(s.units[i].envColour[k]) / 255.0f;
      ReferenceTextureEnvironment(s.units[i].mode, base, cf, t, c, next);
      std::copy(next, next + 4, cf);
    }
    std::copy(cf, cf + 4, out);
    return true;
  }
};

// ---- The set-up in GL

void ApplySetUp(const ShaderSetUp& s, std::vector<GLuint>& names) {
  glEnable(GL_TEXTURE_SHADER_NV);
  for (int i = 0; i < 4; ++i) {
    const Unit& u = s.units[i];
    glActiveTextureARB(GL_TEXTURE0 + i);
    GLenum target = TargetOf(u.op);
    if (target && u.texture != kMissing) {
      GLuint name = 0;
      glGenTextures(1, &name);
      names.push_back(name);
      glBindTexture(target, name);
      glTexParameteri(target, GL_TEXTURE_MIN_FILTER,
                      u.texture == kIncomplete ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
      glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      GLint internal = GLint(u.format.internal);
      if (target == GL_TEXTURE_1D) {
        glTexImage1D(GL_TEXTURE_1D, 0, internal, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, u.texels);
      } else if (target == GL_TEXTURE_2D) {
        glTexImage2D(GL_TEXTURE_2D, 0, internal, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, u.texels);
      } else {
        // 2x2 faces of one colour, so that a mipmapping filter needs a second level.
        for (int f = 0; f < 6; ++f) {
          uint8_t face[4][4];
          for (auto& t : face) std::copy(u.faces[f], u.faces[f] + 4, t);
          glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, internal, 2, 2, 0, GL_RGBA,
                       GL_UNSIGNED_BYTE, face);
        }
      }
    }
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GLint(u.op));
    if (i > 0) {
      glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GLint(GL_TEXTURE0 + u.previous));
    }
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV,
              u.expand ? GL_EXPAND_NORMAL_NV : GL_UNSIGNED_IDENTITY_NV);
    GLint cull[4];
    for (int k = 0; k < 4; ++k) cull[k] = GLint(u.cull[k]);
    glTexEnviv(GL_TEXTURE_SHADER_NV, GL_CULL_MODES_NV, cull);
    glTexEnvfv(GL_TEXTURE_SHADER_NV, GL_CONST_EYE_NV, u.eye);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(u.mode));
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, u.envColour);
  }
}

void Undo(std::vector<GLuint>& names) {
  for (int i = 3; i >= 0; --i) {
    glActiveTextureARB(GL_TEXTURE0 + i);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_NONE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (GLenum target : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP}) glBindTexture(target, 0);
  }
  glDisable(GL_TEXTURE_SHADER_NV);
  glDeleteTextures(GLsizei(names.size()), names.data());
  names.clear();
}


TEST_F(TextureShaderRandom, RandomSetUpsMatchTheCpuModel) {
  constexpr int kSetUps = 300;
  int compared = 0;
  std::vector<GLuint> names;
  for (int seed = 0; seed < kSetUps; ++seed) {
    ShaderSetUp s = MakeSetUp(uint32_t(seed));
    ApplySetUp(s, names);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "seed " << seed;
    Model model(s);
    for (int i = 0; i < 4; ++i) {
      glActiveTextureARB(GL_TEXTURE0 + i);
      GLint consistent = -1;
      glGetTexEnviv(GL_TEXTURE_SHADER_NV, GL_SHADER_CONSISTENT_NV, &consistent);
      EXPECT_EQ(consistent, model.ops[i] == s.units[i].op ? 1 : 0) << "seed " << seed << " unit " << i;
    }
    Rgba primary = {s.primary[0], s.primary[1], s.primary[2], s.primary[3]};
    DrawQuadWith(primary, [&](float x, float y) {
      for (int i = 0; i < 4; ++i) {
        const Unit& u = s.units[i];
        if (u.span) {
          glMultiTexCoord4f(GL_TEXTURE0 + i, x, y, u.coord[2], 1);
        } else {
          glMultiTexCoord4fv(GL_TEXTURE0 + i, u.coord);
        }
      }
    });
    std::vector<uint8_t> frame = Frame();
    Undo(names);
    for (int p = 0; p < 4; ++p) {
      float want[4];
      bool culled = false;
      if (!model.Pixel(p % 2, p / 2, want, &culled)) continue;
      if (culled) std::fill(want, want + 4, 0.0f);
      ++compared;
      for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(frame[4 * p + k], ToByte(want[k]), 3)
            << "seed " << seed << " pixel " << p << " channel " << k;
      }
    }
    if (HasFailure()) break;
  }
  // Most pixels have a texel and a cube face the model can call.
  EXPECT_GT(compared, kSetUps * 4 * 3 / 4);
}

}  // namespace

/*
 * Replays a prepared frame of quads through fixed-function OpenGL. Init must succeed before Draw,
 * as it creates the texture, framebuffer and program that the later calls share. Draw sets the
 * common state, fills the nested texture when there are nested quads, then sends the layers
 * through the same quad loop to framebuffer 0, where they can sample that texture.
 */
#include "bench/frame_vs_raw/raw_replay.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>

namespace {

const char* kVertexShader = R"(#version 120
void main() {
  gl_Position = ftransform();
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_FrontColor = gl_Color;
})";

// The sampler uniform is never set, so it keeps its initial value 0 and reads texture unit 0.
const char* kFragmentShader = R"(#version 120
uniform sampler2D image;
void main() {
  vec4 c = texture2D(image, gl_TexCoord[0].xy) * gl_Color;
  gl_FragColor = vec4(c.rgb * c.a, c.a);
})";

// A failed compile is only logged and the shader still returned; the program then fails to link,
// which makes Init return false.
GLuint Compile(GLenum kind, const char* text) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[512] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::fprintf(stderr, "Error: raw replay shader: %s\n", log);
  }
  return shader;
}

// These two modes have no source alpha in their source factor, so the shader multiplies it in. For
// multiply with colour 0.5, alpha 0.5 over 0.8, that gives 0.25 * 0.8 + 0.8 * 0.5 = 0.6;
// unweighted it would be 0.8.
bool NeedsPremultiply(int32_t blend) { return blend == 3 || blend == 5; }

void SetBlend(int32_t blend) {
  switch (blend) {
    case 2: glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
    case 3: glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA); break;
    case 4:
      glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    case 5: glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE); break;
    case 6: break;  // "previous": the function the quad before set
    default: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
  }
}

}  // namespace

RawReplay::~RawReplay() {
  if (premultiply_) glDeleteProgram(premultiply_);
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (nestedTexture_) glDeleteTextures(1, &nestedTexture_);
}

bool RawReplay::Init(int width, int height) {
  width_ = width;
  height_ = height;
  glGenTextures(1, &nestedTexture_);
  glBindTexture(GL_TEXTURE_2D, nestedTexture_);
  // Only level 0 exists, and the default minifying filter expects mipmaps, so without this the
  // texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, nestedTexture_, 0);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  premultiply_ = glCreateProgram();
  GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader), fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
  glAttachShader(premultiply_, vs);
  glAttachShader(premultiply_, fs);
  glLinkProgram(premultiply_);
  // Attached shaders are only marked for deletion here and go away with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(premultiply_, GL_LINK_STATUS, &linked);
  return complete && linked;
}

void RawReplay::DrawQuads(const RawQuad* quads, int count) {
  for (int i = 0; i < count; ++i) {
    const RawQuad& q = quads[i];
    const float texCoords[4][2] = {{0, 0}, {q.s, 0}, {q.s, q.t}, {0, q.t}};
    if (q.texture == kRawSolid) {
      glDisable(GL_TEXTURE_2D);
    } else {
      // A nested quad must not use texture 0, or it would sample the texture it is drawing into.
      glBindTexture(GL_TEXTURE_2D, q.texture ? q.texture : nestedTexture_);
    }
    glColor4f(q.color[0], q.color[1], q.color[2], q.opacity);
    SetBlend(q.blend);
    if (NeedsPremultiply(q.blend)) glUseProgram(premultiply_);
    glVertexPointer(2, GL_FLOAT, 0, q.corners);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    if (NeedsPremultiply(q.blend)) glUseProgram(0);
    // The next quad's SetBlend sets only the function, so the equation must return to addition
    // here.
    if (q.blend == 4) glBlendEquation(GL_FUNC_ADD);
    if (q.texture == kRawSolid) glEnable(GL_TEXTURE_2D);
  }
}

void RawReplay::Draw(const RawFrame& frame) {
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glEnable(GL_ALPHA_TEST);
  // Drops fragments with alpha of 4/255 or less: texel alpha 6/255 at opacity 0.5 gives 3/255 and
  // is not drawn.
  glAlphaFunc(GL_GREATER, 4.0f / 255.0f);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glClearColor(0, 0, 0, 0);
  if (frame.nestedCount > 0) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawQuads(frame.nested, frame.nestedCount);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  glClear(GL_COLOR_BUFFER_BIT);
  DrawQuads(frame.layers, frame.layerCount);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
}

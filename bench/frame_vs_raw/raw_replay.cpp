/*
 * Replays a described frame through OpenGL as blended quads. Init must succeed before Draw, since
 * it creates the textures, framebuffers and program that Draw relies on. Draw renders the nested
 * pictures into their textures first, then uploads the video, then draws the layers into
 * framebuffer 0, with DrawQuads serving both targets. No viewport or matrix is set here, so the
 * caller's apply to every pass.
 */
#include "bench/frame_vs_raw/raw_replay.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>

#include "footage/blend_mode.h"

namespace {

const char* kVertexShader = R"(#version 120
void main() {
  gl_Position = ftransform();
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_FrontColor = gl_Color;
})";

// The image uniform is never set, so it keeps its default of 0 and samples texture unit 0.
const char* kFragmentShader = R"(#version 120
uniform sampler2D image;
void main() {
  vec4 c = texture2D(image, gl_TexCoord[0].xy) * gl_Color;
  gl_FragColor = vec4(c.rgb * c.a, c.a);
})";

// A failed compile is logged but the shader is still returned; linking then fails, which is how
// Init reports it.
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

// These two blend factors use the source colour without its alpha, so the shader multiplies it in.
// Multiply with colour 0.5, alpha 0.5 over 0.8 gives 0.25 * 0.8 + 0.8 * 0.5 = 0.6, halfway between
// 0.8 and the full product 0.4.
bool NeedsPremultiply(int32_t blend) { return blend == kBlendMultiply || blend == kBlendScreen; }

void ApplyBlend(int32_t blend) {
  switch (blend) {
    case kBlendAdditive: glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
    case kBlendMultiply: glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA); break;
    case kBlendSubtractive:
      // Destination minus source: colour 0.5 at alpha 0.5 over 0.8 leaves 0.55. DrawQuads restores
      // the equation after the quad.
      glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    case kBlendScreen: glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE); break;
    case kBlendKeepFunction: break;  // "previous": the function the quad before set
    default: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
  }
}

}  // namespace

// Needs the context current. Names still zero are ignored by the delete calls.
RawReplay::~RawReplay() {
  if (premultiply_) glDeleteProgram(premultiply_);
  glDeleteFramebuffers(kMaxRawNested, framebuffers_);
  glDeleteTextures(kMaxRawNested, nestedTextures_);
  if (videoTexture_) glDeleteTextures(1, &videoTexture_);
}

namespace {

void LinearClamped() {
  // The default minifying filter expects mipmaps, and without them the texture would be
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

bool RawReplay::Init(int width, int height) {
  width_ = width;
  height_ = height;
  glGenTextures(kMaxRawNested, nestedTextures_);
  glGenFramebuffers(kMaxRawNested, framebuffers_);
  bool complete = true;
  for (int i = 0; i < kMaxRawNested; ++i) {
    glBindTexture(GL_TEXTURE_2D, nestedTextures_[i]);
    LinearClamped();
    // Null data only allocates storage. With no alpha channel, sampling gives alpha 1, so a nested
    // picture's coverage comes from its quad's opacity alone.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[i]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, nestedTextures_[i], 0);
    complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGenTextures(1, &videoTexture_);
  glBindTexture(GL_TEXTURE_2D, videoTexture_);
  LinearClamped();
  glBindTexture(GL_TEXTURE_2D, 0);

  premultiply_ = glCreateProgram();
  GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader), fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
  glAttachShader(premultiply_, vs);
  glAttachShader(premultiply_, fs);
  glLinkProgram(premultiply_);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(premultiply_, GL_LINK_STATUS, &linked);
  return complete && linked;
}

// Into the texture's own storage, made once for the video's size.
void RawReplay::UploadVideo(const RawVideoFrame& video) {
  glBindTexture(GL_TEXTURE_2D, videoTexture_);
  // Rows are packed: at width 3 a row is 9 bytes, which the default alignment of 4 would read as
  // 12.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (video.width == videoWidth_ && video.height == videoHeight_) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, video.width, video.height, GL_BGR, GL_UNSIGNED_BYTE, video.pixels);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, video.width, video.height, 0, GL_BGR, GL_UNSIGNED_BYTE, video.pixels);
    videoWidth_ = video.width;
    videoHeight_ = video.height;
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void RawReplay::DrawQuads(const RawPicture& picture) {
  const float texCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Client arrays are read at draw time, so this local array must outlive each glDrawArrays below.
  glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
  for (int i = 0; i < picture.count; ++i) {
    const RawQuad& q = picture.quads[i];
    switch (q.source) {
      case kRawSolid: glDisable(GL_TEXTURE_2D); break;
      case kRawImage: glBindTexture(GL_TEXTURE_2D, q.texture); break;
      // Here texture is an index, not a GL name, and isn't range-checked.
      case kRawNested: glBindTexture(GL_TEXTURE_2D, nestedTextures_[q.texture]); break;
      case kRawVideo: glBindTexture(GL_TEXTURE_2D, videoTexture_); break;
    }
    glColor4f(q.color[0], q.color[1], q.color[2], q.opacity);
    ApplyBlend(q.blend);
    if (NeedsPremultiply(q.blend)) glUseProgram(premultiply_);
    glVertexPointer(2, GL_FLOAT, 0, q.corners);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    if (NeedsPremultiply(q.blend)) glUseProgram(0);
    if (q.blend == kBlendSubtractive) glBlendEquation(GL_FUNC_ADD);
    if (q.source == kRawSolid) glEnable(GL_TEXTURE_2D);
  }
}

void RawReplay::Draw(const RawFrame& frame) {
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glEnable(GL_ALPHA_TEST);
  // Drops fragments with alpha up to 4/255; 5/255 still passes.
  glAlphaFunc(GL_GREATER, 4.0f / 255.0f);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glClearColor(0, 0, 0, 0);
  // Ascending order lets a nested picture sample one with a lower index.
  for (int i = 0; i < frame.nestedCount; ++i) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[i]);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawQuads(frame.nested[i]);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Without new pixels, video quads reuse the last uploaded frame.
  if (frame.video.pixels) UploadVideo(frame.video);
  glClear(GL_COLOR_BUFFER_BIT);
  DrawQuads(frame.layers);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
}

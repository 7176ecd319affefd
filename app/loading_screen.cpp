#include "app/loading_screen.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <cstdlib>

#include "app/gl_window.h"
#include "app/interrupt.h"
#include "app/string_table.h"
#include "platform/gl/gl.h"
#include "texture/image_loading.h"
#include "texture/texture_manager.h"
#include "vfs/file_system.h"
#include "vfs/virtual_file.h"

namespace {

constexpr int kPathBytes = 260;
// The bar's ends and edges in window coordinates: 1.35 of the 2.0 width, centred, between
// 77.1 % and 79.6 % of the height from the top.
constexpr float kBarLeft = -0.675f;
constexpr float kBarWidth = 1.35f;
constexpr float kBarTop = -0.5415f;
constexpr float kBarBottom = -0.5925f;

// What the step changes and gives back: a target's enable and its binding on unit 0.
struct TargetState {
  GLenum target;
  GLenum bindingQuery;
  GLboolean enabled;
  GLint binding;
};

GLenum BindingQueryOf(GLenum target) {
  switch (target) {
    case GL_TEXTURE_CUBE_MAP_ARB: return GL_TEXTURE_BINDING_CUBE_MAP_ARB;
    case GL_TEXTURE_RECTANGLE_NV: return GL_TEXTURE_BINDING_RECTANGLE_NV;
    default: return GL_TEXTURE_BINDING_2D;
  }
}

TargetState SaveTarget(GLenum target) {
  TargetState s{target, BindingQueryOf(target), glIsEnabled(target), 0};
  glGetIntegerv(s.bindingQuery, &s.binding);
  return s;
}

void RestoreTarget(const TargetState& s) {
  glBindTexture(s.target, GLuint(s.binding));
  if (s.enabled) glEnable(s.target); else glDisable(s.target);
}

void RestoreEnable(GLenum cap, GLboolean enabled) {
  if (enabled) glEnable(cap); else glDisable(cap);
}

void DrawScreen(float s, float t, float barRight) {
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glBegin(GL_QUADS);
  glColor4f(1, 1, 1, 1);
  glTexCoord2f(0, 0);
  glVertex2f(-1, -1);
  glTexCoord2f(s, 0);
  glVertex2f(1, -1);
  glTexCoord2f(s, t);
  glVertex2f(1, 1);
  glTexCoord2f(0, t);
  glVertex2f(-1, 1);
  glColor4f(0, 0, 0, 1);
  glVertex2f(kBarLeft, kBarTop);
  glVertex2f(barRight, kBarTop);
  glVertex2f(barRight, kBarBottom);
  glVertex2f(kBarLeft, kBarBottom);
  glEnd();
}

// Whether LoadColorMap would build the image without a fatal error: found, with a decoder, decoded,
// and either of power-of-two sides or of sides in multiples of 8. Says why not in a warning.
bool UsableImage(FileSystem* files, const char* path) {
  VirtualFile* probe = files->Open(path);
  if (!probe) {
    std::printf("Warning: loading image %s not found.\n", path);
    return false;
  }
  const bool known = HasImageDecoder(probe->ResolvedName());
  files->Close(probe);
  int32_t w = 0, h = 0;
  bool alpha = false;
  const bool decoded = known && DecodeImageFile(files, path, &w, &h, &alpha) != nullptr;
  const bool fits = (IsPowerOfTwo(w) && IsPowerOfTwo(h)) || (w % 8 == 0 && h % 8 == 0);
  if (decoded && fits) return true;
  std::printf("Warning: loading image %s cannot be decoded; the screen stays white.\n", path);
  return false;
}

}  // namespace

int LoadingStepCount(const char* entry) {
  if (!entry) return 16;
  char* end = nullptr;
  errno = 0;
  long n = std::strtol(entry, &end, 10);
  if (end == entry || n <= 0) return 23;
  // A count too large for the counter only makes the steps invisibly small.
  if (errno == ERANGE || n > INT_MAX) return INT_MAX;
  return int(n);
}

LoadingScreen::~LoadingScreen() { Hide(); }

void LoadingScreen::Show(char* path, GlWindow* window, TextureManager* textures, FileSystem* files) {
  Hide();
  window_ = window;
  textures_ = textures;
  files_ = files;
  if (path[0] == '\0') LoadString(kStringLoadingImage, path, kPathBytes);
  if (strcasecmp(path, "NONE") == 0) path[0] = '\0';

  if (path[0] != '\0') {
    std::printf("Loading screen...\n");
    // The texture loaders stop the program on an image they cannot use; a loading screen
    // without its picture is still a loading screen (white, with the bar), so the image is tried
    // first.
    textures->allowNonPowerOfTwo = true;
    if (UsableImage(files, path)) image_ = textures->LoadColorMap(path);
    textures->allowNonPowerOfTwo = false;
  } else {
    std::printf("No loading screen...\n");
  }

  char steps[32];
  stepCount_ = LoadingStepCount(LoadString(kStringLoadingSteps, steps, sizeof steps) > 0 ? steps : nullptr);
  step_ = 0;
  files->SetCloseCallback(&LoadingScreen::OnFileClosed, this);
}

void LoadingScreen::Step() {
  step_ = int((int64_t(step_) + 1) % stepCount_);
  if (!window_) return;

  GLint activeUnit = GL_TEXTURE0_ARB;
  glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &activeUnit);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  const TargetState texture2d = SaveTarget(GL_TEXTURE_2D);
  const GLenum imageTarget = image_ ? TextureTargetOf(image_->kind) : GL_TEXTURE_2D;
  const TargetState image = SaveTarget(imageTarget);
  const GLboolean cull = glIsEnabled(GL_CULL_FACE);
  const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
  GLfloat colour[4] = {1, 1, 1, 1};
  glGetFloatv(GL_CURRENT_COLOR, colour);

  TexCoordScale scale{0, 0};
  if (image_) {
    glEnable(GL_TEXTURE_2D);
    image_->Bind(0);
    scale = image_->CoordScale();
  }
  const float barRight = float(step_ + 1) / float(stepCount_) * kBarWidth + kBarLeft;
  DrawScreen(scale.s, scale.t, barRight);

  RestoreTarget(image);
  if (imageTarget != GL_TEXTURE_2D) RestoreTarget(texture2d);
  RestoreEnable(GL_CULL_FACE, cull);
  RestoreEnable(GL_DEPTH_TEST, depth);
  glColor4fv(colour);
  glActiveTextureARB(GLenum(activeUnit));

  if (!window_->PumpMessages()) {
    std::printf("Loading interrupted.\n");
    std::fflush(stdout);
    std::_Exit(InterruptSignal() ? InterruptExitCode() : 1);
  }
  window_->Swap();
}

void LoadingScreen::Hide() {
  if (files_) files_->SetCloseCallback(nullptr, nullptr);
  if (image_) textures_->Release(image_);
  image_ = nullptr;
  window_ = nullptr;
  textures_ = nullptr;
  files_ = nullptr;
}

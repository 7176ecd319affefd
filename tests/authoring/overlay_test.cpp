// The authoring overlay and keys over a real composition in the player's window: hidden the
// overlay changes nothing; shown it draws its panel, leaves the rest of the frame and every GL
// state the composition relies on as they were, and its scrub bar seeks; the keys and bookmarks
// move playback as they say.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>

#include <fstream>
#include <vector>

#include "app/authoring_host.h"
#include "app/authoring_overlay.h"
#include "app/composition_timeline.h"
#include "app/gl_window.h"
#include "composition/composition.h"
#include "platform/gl/gl.h"
#include "tests/authoring/player_process.h"
#include "texture/texture_manager.h"
#include "tools/vaec/vae_document.h"
#include "vfs/file_system.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

// Blend modes, a blurred layer (a texture pass and the combiners), a twirl, and a nested
// composition: state the layer emulates and state the driver holds.
const char* kComposition = R"({"composition": {"end": 10, "layers": [
  {"color": "#ffffff80", "blend": "additive", "width": 0.3, "height": 0.3,
   "streams": {"position": [[0, 0.6, 0.9], [10, 0.2, 0.5]], "rotation": [[0, 0], [10, 3]], "scale": [1, 1], "opacity": 1},
   "effects": [{"kind": "blur", "streams": {"amount": 4}}]},
  {"color": "#40c020", "blend": "multiply", "streams": {"position": [0, 1], "scale": [1, 1], "opacity": 0.8},
   "effects": [{"kind": "twirl", "streams": {"angle": [[0, 0], [10, 2]], "radius": 0.4, "center": [0.5, 0.5]}}]},
  {"composition": {"layers": [{"color": "#2060ff", "width": 0.5, "height": 1, "streams": {"position": [0, 1], "scale": [1, 1], "opacity": 1}}]},
   "streams": {"position": [0, 1], "scale": [1, 1], "opacity": 1}},
  {"color": "#802040", "streams": {"position": [0, 1], "scale": [1, 1], "opacity": 1}}]}})";

std::vector<uint8_t> Frame() {
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// What a composition may have left set and expect to find again.
std::vector<double> StateSnapshot() {
  std::vector<double> s;
  auto get = [&](GLenum name, int count) {
    GLdouble v[16] = {};
    glGetDoublev(name, v);
    s.insert(s.end(), v, v + count);
  };
  auto on = [&](GLenum cap) { s.push_back(glIsEnabled(cap)); };
  for (GLenum e : {GL_ACTIVE_TEXTURE, GL_CLIENT_ACTIVE_TEXTURE, GL_MATRIX_MODE, GL_BLEND_SRC, GL_BLEND_DST, GL_SHADE_MODEL,
                   GL_DEPTH_FUNC, GL_CULL_FACE_MODE, GL_UNPACK_ALIGNMENT, GL_CURRENT_PROGRAM})
    get(e, 1);
  get(GL_VIEWPORT, 4);
  get(GL_SCISSOR_BOX, 4);
  get(GL_CURRENT_COLOR, 4);
  get(GL_POLYGON_MODE, 2);
  get(GL_COLOR_WRITEMASK, 4);
  get(GL_MODELVIEW_MATRIX, 16);
  get(GL_PROJECTION_MATRIX, 16);
  for (GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE, GL_SCISSOR_TEST, GL_LIGHTING, GL_ALPHA_TEST, GL_FOG,
                     GL_REGISTER_COMBINERS_NV, GL_TEXTURE_SHADER_NV, GL_VERTEX_PROGRAM_NV, GL_VERTEX_ARRAY,
                     GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY})
    on(cap);
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  for (int unit = 0; unit < 4; ++unit) {
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    on(GL_TEXTURE_2D);
    on(GL_TEXTURE_RECTANGLE_NV);
    on(GL_TEXTURE_CUBE_MAP);
    get(GL_TEXTURE_BINDING_2D, 1);
    get(GL_TEXTURE_BINDING_RECTANGLE_NV, 1);
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    s.push_back(mode);
    get(GL_TEXTURE_MATRIX, 16);
  }
  glActiveTexture(GLenum(active));
  return s;
}

class OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window_.Create(kWidth, kHeight, 32, GlWindow::kHidden, "overlay test"));
    ASSERT_TRUE(GlWindow::LoadWglEntryPoints(true));
    ASSERT_TRUE(GlWindow::LoadGlEntryPoints(true));
    files_.Init(nullptr, 0);
    textures_.fileSystem = &files_;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(CompileVaeJson(kComposition, &bytes, &error)) << error;
    composition_.Attach(&textures_, &window_, &files_, nullptr);
    ASSERT_TRUE(composition_.LoadBuffer("overlay.json", bytes.data(), uint32_t(bytes.size()), false));
    composition_.TrimToLayers();
    composition_.PrebuildTargets(10);
    composition_.WarmUp();
  }
  void TearDown() override { textures_.FreeAll(); }

  std::vector<uint8_t> Render(float t) {
    composition_.Render(t);
    return Frame();
  }

  GlWindow window_;
  FileSystem files_;
  TextureManager textures_;
  Composition composition_;
};

TEST_F(OverlayTest, HiddenChangesNothingShownLeavesTheFrameAndStateAsTheyWere) {
  const std::vector<uint8_t> at3 = Render(3), at4 = Render(4);
  AuthoringOverlay overlay(window_.Handle());
  float seek;
  OverlayFrame frame{&composition_, 3, 16, false};

  composition_.Render(3);
  EXPECT_FALSE(overlay.Draw(frame, &seek));
  EXPECT_EQ(Frame(), at3) << "hidden";

  overlay.SetVisible(true);
  // A panel that sizes itself to its contents shows from its second frame on.
  composition_.Render(3);
  overlay.Draw(frame, &seek);
  composition_.Render(3);
  const std::vector<double> before = StateSnapshot();
  EXPECT_FALSE(overlay.Draw(frame, &seek));
  EXPECT_EQ(StateSnapshot(), before);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  const std::vector<uint8_t> shown = Frame();
  if (const char* keep = getenv("VAE_OVERLAY_PICTURE")) {
    std::ofstream out(keep, std::ios::binary);
    out << "P6 " << kWidth << " " << kHeight << " 255\n";
    for (int y = kHeight - 1; y >= 0; --y)
      for (int x = 0; x < kWidth; ++x) out.write(reinterpret_cast<const char*>(&shown[(size_t(y) * kWidth + x) * 4]), 3);
  }
  // The panel sits at the top left; the bottom right quarter is the composition's.
  int changedInPanel = 0, changedElsewhere = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      size_t i = (size_t(y) * kWidth + x) * 4;
      bool changed = shown[i] != at3[i] || shown[i + 1] != at3[i + 1] || shown[i + 2] != at3[i + 2];
      if (y > kHeight - 100 && x < 300) changedInPanel += changed;
      if (y < kHeight / 2 && x > kWidth / 2 + 100) changedElsewhere += changed;
    }
  }
  EXPECT_GT(changedInPanel, 2000);
  EXPECT_EQ(changedElsewhere, 0);
  // The next frame, drawn over what the overlay left, is the frame without it.
  overlay.SetVisible(false);
  EXPECT_EQ(Render(4), at4);
}

// Events as the window would pass them on.
void Click(AuthoringOverlay& overlay, int x, int y) {
  SDL_Event event = {};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = x;
  event.motion.y = y;
  overlay.HandleEvent(event);
  event = {};
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.state = SDL_PRESSED;
  event.button.x = x;
  event.button.y = y;
  overlay.HandleEvent(event);
}

void Press(GlWindow& window, SDL_Keycode key, SDL_Keymod mod) {
  SDL_SetModState(mod);
  SDL_Event event = {};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = key;
  window.HandleEvent(event);
  event.type = SDL_KEYUP;
  window.HandleEvent(event);
}

TEST_F(OverlayTest, ScrubBarSeeksToTheTimeUnderThePointer) {
  AuthoringOverlay overlay(window_.Handle());
  overlay.SetVisible(true);
  OverlayFrame frame{&composition_, 1, 16, false};
  float seek = -1;
  for (int i = 0; i < 2; ++i) {
    composition_.Render(1);
    EXPECT_FALSE(overlay.Draw(frame, &seek));
  }
  // The bar spans the panel's width, 420 pixels from its left edge; three quarters along it is
  // three quarters of the span, give or take the grab's width.
  Click(overlay, 16 + 315, 95);
  composition_.Render(1);
  ASSERT_TRUE(overlay.Draw(frame, &seek));
  EXPECT_NEAR(seek, 7.5f, 0.4f);
}

TEST_F(OverlayTest, KeysAndBookmarksMovePlayback) {
  Scratch dir;
  const std::string path = dir.File("comp.json");
  CompositionTimeline timeline(composition_);
  float to = -1;
  {
    AuthoringHost host(window_, timeline, [&] { return &composition_; }, path.c_str());
    struct Case {
      SDL_Keycode key;
      SDL_Keymod mod;
      float t;
      bool paused;
      bool seeks;
      float to;
    };
    const Case cases[] = {
        {SDLK_RIGHT, KMOD_LSHIFT, 2, false, true, 3},  {SDLK_LEFT, KMOD_LSHIFT, 2, false, true, 1},
        {SDLK_LEFT, KMOD_LSHIFT, 0.5f, false, true, 0}, {SDLK_PERIOD, KMOD_NONE, 2, true, true, 2.04f},
        {SDLK_COMMA, KMOD_NONE, 2, true, true, 1.96f},  {SDLK_COMMA, KMOD_NONE, 2, false, false, 0},
        {SDLK_HOME, KMOD_NONE, 7, false, true, 0},      {SDLK_5, KMOD_NONE, 7, false, false, 0},
    };
    for (const Case& c : cases) {
      Press(window_, c.key, c.mod);
      // The main loop asks for the arrows first: with Shift they are the host's alone.
      EXPECT_FALSE(host.WasPressed(kKeyLeft) || host.WasPressed(kKeyRight)) << c.key;
      to = -1;
      EXPECT_EQ(host.Seek(c.t, c.paused, &to), c.seeks) << c.key;
      if (c.seeks) {
        EXPECT_NEAR(to, c.to, 1e-4f) << c.key;
      }
    }
    // Plain Right stays the main loop's six seconds.
    Press(window_, SDLK_RIGHT, KMOD_NONE);
    EXPECT_TRUE(host.WasPressed(kKeyRight));
    EXPECT_FALSE(host.Seek(2, false, &to));

    Press(window_, SDLK_3, KMOD_LCTRL);
    EXPECT_FALSE(host.Seek(4.5f, false, &to));
    Press(window_, SDLK_3, KMOD_NONE);
    ASSERT_TRUE(host.Seek(1, false, &to));
    EXPECT_FLOAT_EQ(to, 4.5f);

    EXPECT_FALSE(host.Overlay().Visible());
    Press(window_, SDLK_F1, KMOD_NONE);
    host.Seek(1, false, &to);
    EXPECT_TRUE(host.Overlay().Visible());
  }
  SDL_SetModState(KMOD_NONE);
  // Bookmarks outlive the run, in a file beside the composition.
  std::ifstream saved(path + ".bookmarks");
  std::string line;
  std::getline(saved, line);
  EXPECT_EQ(line, "3 4.500");
  AuthoringHost again(window_, timeline, [&] { return &composition_; }, path.c_str());
  Press(window_, SDLK_3, KMOD_NONE);
  ASSERT_TRUE(again.Seek(0, false, &to));
  EXPECT_FLOAT_EQ(to, 4.5f);
}

}  // namespace

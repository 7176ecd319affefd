/*
 * Runs GlWindow against real SDL windows, by default on the offscreen driver, and checks the plain
 * functions beside it with tables of inputs and results. Tests hand an event straight to
 * HandleEvent or push it into SDL's queue, from which PumpMessages takes one per call. Key events
 * end in the state that KeyState and WasPressed report, so the order of presses, pumps and
 * questions decides the result. The queue is shared by the whole process, so the fixture empties
 * it before and after each test.
 */
#include "app/gl_window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gl/extension_list.h"
#include "platform/gl/gl.h"
#include "tests/app/stdout_capture.h"

namespace {

SDL_Event KeyEvent(const GlWindow& window, uint32_t type, SDL_Keycode key, bool repeat = false) {
  SDL_Event e = {};
  e.type = type;
  e.key.windowID = SDL_GetWindowID(window.Handle());
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat;
  e.key.keysym.sym = key;
  return e;
}

// SDL_PushEvent returns 1 only when the event was queued; 0 means a filter dropped it. A failed
// ASSERT leaves this helper, not the test that called it.
void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }

// Leaves no stale events behind for the next test.
void Drain() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
  }
}

class GlWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // Comes before Create, as SDL reads the variable when its video part starts. The last 0 keeps
    // a driver that is already set.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    BeginStdout();
    ok_ = window_.Create(96, 64, 32, GlWindow::kHidden, "vae window test");
    output_ = EndStdout();
    ASSERT_TRUE(ok_) << output_;
    // PumpMessages takes one event at a time, so anything the creation left in the queue would
    // shift the results of the tests.
    Drain();
  }
  void TearDown() override {
    window_.Close();
    Drain();
  }

  GlWindow window_;
  bool ok_ = false;
  std::string output_;
};

TEST_F(GlWindowTest, CreateGivesACurrentContextOfTheClientSize) {
  EXPECT_EQ(window_.Width(), 96);
  EXPECT_EQ(window_.Height(), 64);
  EXPECT_EQ(window_.ColourBits(), 32);
  int w = 0, h = 0;
  SDL_GetWindowSize(window_.Handle(), &w, &h);
  EXPECT_EQ(w, 96);
  EXPECT_EQ(h, 64);
  EXPECT_STREQ(SDL_GetWindowTitle(window_.Handle()), "vae window test");
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 96);
  EXPECT_EQ(viewport[3], 64);
  // The standard format: depth 24, stencil 8, alpha 8, double-buffered, no multisampling.
  int depth = 0, stencil = 0, alpha = 0, samples = -1;
  // These calls ask the current context, so they need the one Create made current. samples starts
  // at -1 so that a failed query does not pass for 0.
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
  SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
  SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &alpha);
  SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
  EXPECT_GE(depth, 24);
  EXPECT_GE(stencil, 8);
  EXPECT_GE(alpha, 8);
  EXPECT_EQ(samples, 0);
  // Create's own fetch is quiet.
  EXPECT_EQ(output_.find("loaded."), std::string::npos) << output_;

  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  unsigned char px[4] = {};
  glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[1], 255);
  window_.Swap();
}

TEST_F(GlWindowTest, KeyPressedAndReleasedBetweenTwoAsksCountsOnce) {
  window_.HandleEvent(KeyEvent(window_, SDL_KEYDOWN, SDLK_SPACE));
  window_.HandleEvent(KeyEvent(window_, SDL_KEYUP, SDLK_SPACE));
  // Bit 0 of the state says the key is down, bit 1 that it was pressed since the last WasPressed.
  // Down and up leaves 2; WasPressed returns bit 1 and clears it, leaving 0. KeyState clears
  // nothing.
  EXPECT_EQ(window_.KeyState(32), 2);
  EXPECT_TRUE(window_.WasPressed(32));
  EXPECT_FALSE(window_.WasPressed(32));
  EXPECT_EQ(window_.KeyState(32), 0);
}

TEST_F(GlWindowTest, HeldKeyWithAutoRepeatCountsOnce) {
  window_.HandleEvent(KeyEvent(window_, SDL_KEYDOWN, SDLK_p));
  EXPECT_TRUE(window_.WasPressed('P'));
  EXPECT_EQ(window_.KeyState('P'), 1);  // still down
  // Events marked as repeats leave the pressed bit alone; a new key-down after a key-up sets it
  // again.
  window_.HandleEvent(KeyEvent(window_, SDL_KEYDOWN, SDLK_p, true));
  window_.HandleEvent(KeyEvent(window_, SDL_KEYDOWN, SDLK_p, true));
  EXPECT_FALSE(window_.WasPressed('P'));
  window_.HandleEvent(KeyEvent(window_, SDL_KEYUP, SDLK_p));
  window_.HandleEvent(KeyEvent(window_, SDL_KEYDOWN, SDLK_p));
  EXPECT_TRUE(window_.WasPressed('P'));
}

TEST_F(GlWindowTest, PumpHandlesOneEventPerCall) {
  Push(KeyEvent(window_, SDL_KEYDOWN, SDLK_LEFT));
  Push(KeyEvent(window_, SDL_KEYDOWN, SDLK_RIGHT));
  EXPECT_TRUE(window_.PumpMessages());
  EXPECT_EQ(window_.KeyState(37), 3);
  EXPECT_EQ(window_.KeyState(39), 0);
  EXPECT_TRUE(window_.PumpMessages());
  EXPECT_EQ(window_.KeyState(39), 3);
  EXPECT_TRUE(window_.PumpMessages());  // nothing waiting
}

TEST_F(GlWindowTest, EscapeEndsEveryLaterPump) {
  Push(KeyEvent(window_, SDL_KEYDOWN, SDLK_ESCAPE));
  EXPECT_TRUE(window_.PumpMessages());  // the key-down itself is handled
  // The pump sees the Escape state that the call before it recorded, and does not use up the
  // pressed bit: after the key-up the state is still 2, and the pumps go on returning false.
  EXPECT_FALSE(window_.PumpMessages());
  Push(KeyEvent(window_, SDL_KEYUP, SDLK_ESCAPE));
  EXPECT_FALSE(window_.PumpMessages());  // released but still "pressed since asked"
  EXPECT_FALSE(window_.PumpMessages());
}

TEST_F(GlWindowTest, ClosingTheWindowQuits) {
  SDL_Event close = {};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = SDL_GetWindowID(window_.Handle());
  Push(close);
  EXPECT_TRUE(window_.PumpMessages());
  bool quit = false;
  // The pump that handles the close event still returns true. The quit may take a few more pumps;
  // the limit of 4 keeps the test from looping forever.
  for (int i = 0; i < 4 && !quit; ++i) quit = !window_.PumpMessages();
  EXPECT_TRUE(quit);
}

TEST_F(GlWindowTest, ResizeSetsTheViewport) {
  SDL_Event resize = {};
  resize.type = SDL_WINDOWEVENT;
  resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  resize.window.windowID = SDL_GetWindowID(window_.Handle());
  resize.window.data1 = 40;
  resize.window.data2 = 30;
  Push(resize);
  EXPECT_TRUE(window_.PumpMessages());
  EXPECT_EQ(window_.Width(), 40);
  EXPECT_EQ(window_.Height(), 30);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 40);
  EXPECT_EQ(viewport[3], 30);
}

TEST_F(GlWindowTest, EventsOfUnknownWindowsAreLeftAlone) {
  SDL_Event e = KeyEvent(window_, SDL_KEYDOWN, SDLK_a);
  e.key.windowID = 9999;
  Push(e);
  EXPECT_TRUE(window_.PumpMessages());
  EXPECT_EQ(window_.KeyState('A'), 0);
}

TEST_F(GlWindowTest, GammaRefusedByThePlatformIsIgnored) {
  window_.SetGamma(2.0f);
  window_.SetGamma(1.0f);
  window_.RestoreGamma();
  window_.RestoreGamma();
  window_.Close();
  window_.Close();  // a second Close does nothing
  EXPECT_EQ(window_.Handle(), nullptr);
}

TEST(GlWindow, FullscreenWithoutAFittingModeFallsBackToAWindow) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  GlWindow window;
  ASSERT_TRUE(window.Create(64, 64, 32, GlWindow::kFullscreen | GlWindow::kHidden, "fs"));
  // The offscreen display offers no 64x64 mode.
  EXPECT_EQ(window.WindowFlags() & GlWindow::kFullscreen, 0u);
  // SDL's fullscreen-desktop flag contains this bit too, so neither kind of fullscreen passes.
  EXPECT_EQ(SDL_GetWindowFlags(window.Handle()) & SDL_WINDOW_FULLSCREEN, 0u);
  EXPECT_EQ(window.ColourBits(), 32);
}

TEST(GlWindow, TableHoldsSixteenWindows) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  std::vector<std::unique_ptr<GlWindow>> windows;
  for (int i = 0; i < GlWindow::kMaxWindows; ++i) {
    windows.push_back(std::make_unique<GlWindow>());
    ASSERT_TRUE(windows.back()->Create(16, 16, 32, GlWindow::kHidden, "t")) << i;
  }
  // One window more than the table holds: Create fails, and the same object can be used again once
  // a slot is free.
  GlWindow extra;
  EXPECT_FALSE(extra.Create(16, 16, 32, GlWindow::kHidden, "t"));
  // Closing one in the middle frees a slot, and the later windows still get their events.
  windows[3]->Close();
  EXPECT_TRUE(extra.Create(16, 16, 32, GlWindow::kHidden, "t"));
  SDL_Event e = KeyEvent(*windows[15], SDL_KEYDOWN, SDLK_x);
  Push(e);
  // Pumped through windows[0], but the id in the event picks windows[15]: the pump of one window
  // serves the others.
  EXPECT_TRUE(windows[0]->PumpMessages());
  EXPECT_EQ(windows[15]->KeyState('X'), 3);
  extra.Close();
  windows.clear();
  Drain();
}

TEST(GlWindow, AntialiasingMakesAMultisampledWindowAgain) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  GlWindow window;
  BeginStdout();
  bool ok = window.Create(64, 48, 32, GlWindow::kAntialias | GlWindow::kHidden, "aa title");
  std::string out = EndStdout();
  ASSERT_TRUE(ok) << out;
  // The plain window is made first; when its samples do not suffice, a second one follows with the
  // extended format. The title and the table entry have to move over to it, which the checks below
  // cover.
  EXPECT_NE(out.find(" not enough.. trying advanced.\n"
                     "Antialiasing on.. creating advanced gl window...\n"
                     "Extended pixel format: 0x"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.rfind("Format 0x", 0), 0u) << out;
  int sampleBuffers = 0, samples = 0;
  SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &sampleBuffers);
  SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
  EXPECT_EQ(sampleBuffers, 1);
  EXPECT_EQ(samples, 4);
  EXPECT_STREQ(SDL_GetWindowTitle(window.Handle()), "aa title");
  EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE_ARB));
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 64);
  // The new window is the one the table knows.
  SDL_Event e = KeyEvent(window, SDL_KEYDOWN, SDLK_1);
  Push(e);
  EXPECT_TRUE(window.PumpMessages());
  EXPECT_EQ(window.KeyState('1'), 3);
}

TEST(GlWindow, EntryPointListing) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  GlWindow window;
  ASSERT_TRUE(window.Create(32, 32, 32, GlWindow::kHidden, "listing"));
  BeginStdout();
  bool wgl = GlWindow::LoadWglEntryPoints(false);
  bool gl = GlWindow::LoadGlEntryPoints(false);
  std::string out = EndStdout();
  EXPECT_TRUE(wgl);
  EXPECT_TRUE(gl);
  // In the order of loading: the first 11 names belong to LoadWglEntryPoints, the rest to
  // LoadGlEntryPoints. A new entry point needs its name at the same place here.
  const char* names[] = {
      "wglGetExtensionsStringARB", "wglCreatePbufferARB", "wglGetPbufferDCARB",
      "wglReleasePbufferDCARB", "wglDestroyPbufferARB", "wglQueryPbufferARB",
      "wglAllocateMemoryNV", "wglFreeMemoryNV", "wglGetPixelFormatAttribivARB",
      "wglGetPixelFormatAttribfvARB", "wglChoosePixelFormatARB", "glSecondaryColorPointerEXT",
      "glSecondaryColor3fEXT", "glVertexArrayRangeNV", "glGenFencesNV", "glFinishFenceNV",
      "glTestFenceNV", "glSetFenceNV", "glFlushVertexArrayRangeNV", "glBlendEquationEXT",
      "glCombinerParameterfvNV", "glCombinerParameterivNV", "glCombinerParameterfNV",
      "glCombinerParameteriNV", "glCombinerInputNV", "glCombinerOutputNV",
      "glFinalCombinerInputNV", "glActiveTextureARB", "glClientActiveTextureARB",
      "glMultiTexCoord2fARB", "glDrawRangeElementsEXT", "glCombinerStageParameterfvNV",
      "glBindProgramNV", "glDeleteProgramsNV", "glExecuteProgramNV", "glGenProgramsNV",
      "glLoadProgramNV", "glProgramParameter4fNV", "glProgramParameter4fvNV", "glTrackMatrixNV",
      "glVertexAttribPointerNV", "glColorTableEXT", "glSampleCoverageARB"};
  std::string expected;
  for (const char* n : names) expected += std::string("  ") + n + "... loaded.\n";
  // ASSERT, because with shorter output the substr below would throw.
  ASSERT_EQ(out.substr(0, expected.size()), expected);
  std::string rest = out.substr(expected.size());
  if (GlWindow::HasExtension("GL_NV_vertex_program")) {
    EXPECT_EQ(rest, GlWindow::HasExtension("GL_NV_vertex_program1_1")
                        ? "  VP 1.0 found...\nVP 1.1 found. hooray!\n"
                        : "  VP 1.0 found...\nbut no VP 1.1.\n");
  } else {
    EXPECT_EQ(rest, "");
  }
}

TEST(GlWindow, VirtualKeys) {
  const std::pair<int, int> cases[] = {
      {SDLK_ESCAPE, 27}, {SDLK_SPACE, 32}, {SDLK_LEFT, 37}, {SDLK_RIGHT, 39}, {SDLK_UP, 38},
      {SDLK_DOWN, 40},   {SDLK_p, 80},     {SDLK_a, 'A'},   {SDLK_z, 'Z'},    {SDLK_0, '0'},
      {SDLK_9, '9'},     {SDLK_RETURN, 13}, {SDLK_F1, 112}, {SDLK_LSHIFT, 0}, {SDLK_KP_5, 0},
  };
  // Letters become upper-case codes: SDLK_p is 112, which as a virtual key would be F1, and has to
  // give 80. Keys without a mapping give 0, as left shift and keypad 5 do.
  for (auto [sdl, vk] : cases) EXPECT_EQ(VirtualKeyFromSdl(sdl), vk) << sdl;
}

TEST(GlWindow, GammaRamp) {
  // Entry i is ((i + 1) / 256)^(1 / gamma) x 65535 + 0.5, cut to an integer. Gamma 2 at i = 127:
  // sqrt(0.5) x 65535 + 0.5 = 46340.7, so 46340.
  EXPECT_EQ(GammaRampEntry(1.0f, 0), 256);
  EXPECT_EQ(GammaRampEntry(1.0f, 127), 32768);
  EXPECT_EQ(GammaRampEntry(1.0f, 255), 65535);
  EXPECT_EQ(GammaRampEntry(2.0f, 127), 46340);
  EXPECT_EQ(GammaRampEntry(2.0f, 255), 65535);
  EXPECT_EQ(GammaRampEntry(0.5f, 0), 1);  // (1/256)^2 * 65535 + 0.5 = 1.49998
  EXPECT_EQ(GammaRampEntry(0.5f, 255), 65535);
  for (int i = 1; i < 256; ++i) EXPECT_GE(GammaRampEntry(1.6f, i), GammaRampEntry(1.6f, i - 1));
}

TEST(GlWindow, FullscreenDepthFallbacks) {
  struct Case {
    int32_t bits;
    std::vector<int32_t> offered;
    int32_t chosen;
  };
  // The wanted depth wins when it is offered; otherwise 24 falls back to 32, 32 to 16 and 16 to
  // 32. An offer of 24 does not help the other two, and 0 means no mode fits.
  const Case cases[] = {
      {32, {32}, 32}, {24, {32}, 32}, {24, {24, 32}, 24}, {32, {16}, 16},
      {16, {16}, 16}, {16, {32}, 32}, {32, {24}, 0},      {16, {24}, 0},
      {32, {}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseFullscreenDepth(c.bits, c.offered.data(), int(c.offered.size())), c.chosen)
        << c.bits;
}

TEST(GlWindow, ExtensionWords) {
  const char* list = "GL_ARB_multitexture GL_NV_vertex_program1_1 GL_EXT_bgra";
  EXPECT_TRUE(ExtensionListHas(list, "GL_ARB_multitexture"));
  EXPECT_TRUE(ExtensionListHas(list, "GL_EXT_bgra"));
  EXPECT_TRUE(ExtensionListHas(list, "GL_NV_vertex_program1_1"));
  // A plain substring search would find this inside GL_NV_vertex_program1_1; names count only as
  // whole words, which keeps VP 1.0 and 1.1 apart.
  EXPECT_FALSE(ExtensionListHas(list, "GL_NV_vertex_program"));
  EXPECT_FALSE(ExtensionListHas(list, "ARB_multitexture"));
  EXPECT_FALSE(ExtensionListHas(list, "GL_EXT_bgr"));
  EXPECT_FALSE(ExtensionListHas(list, ""));
  EXPECT_FALSE(ExtensionListHas(list, "GL_EXT_bgra GL_ARB_multitexture"));
  EXPECT_TRUE(ExtensionListHas("GL_A GL_AB GL_ABC", "GL_AB"));
  EXPECT_FALSE(ExtensionListHas("", "GL_A"));
}

TEST(GlWindow, SystemCheckLines) {
  BeginStdout();
  bool os = GlWindow::CheckOs();
  bool enough = GlWindow::CheckMemory(0);
  bool tooMuch = GlWindow::CheckMemory(1 << 30);
  std::string out = EndStdout();
  EXPECT_TRUE(os);
  EXPECT_TRUE(enough);
  EXPECT_FALSE(tooMuch);
  int major = 0, minor = 0, build = 0, total = 0, free = 0;
  // White space in a sscanf format matches any run of it, even none, so the exact space before the
  // line break gets its own check below.
  ASSERT_EQ(std::sscanf(out.c_str(), "OS: %d.%d.%d \nMemory: %d mb total, %d mb free.\n", &major,
                        &minor, &build, &total, &free),
            5)
      << out;
  EXPECT_NE(out.find(" \nMemory: "), std::string::npos);
  EXPECT_GE(total, free);
}

}  // namespace

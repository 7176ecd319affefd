// GlWindow: the window, its display mode, pixel format and GL context, the gamma ramp, the key
// states and the message pump, on SDL2.
//
// Key states are indexed by virtual-key code (Escape 27, Space 32, arrows 37-40, letters and
// digits as their upper-case ASCII codes). Bit 0: the key is down. Bit 1: it went down since it
// was last asked for, so a press and release between two frames is still seen once.
// PumpMessages handles at most one event per call; once Escape's state is non-zero, or SIGINT or
// SIGTERM came (interrupt.h), every later call reports quit. Without a display SDL's offscreen driver gives the same GL context, and
// the parts that need a screen (display modes, the gamma ramp) fail quietly as on a refusing
// platform. Swap keeps at most two frames in flight (see frame_pacer.h). Static members are
// the module's process-wide tasks: the OS and memory checks and the extension entry points.
#pragma once

#include <cstdint>

#include "app/frame_pacer.h"
#include "composition/frame_size.h"
#include "platform/gl/layer_context.h"

struct SDL_Window;
union SDL_Event;

class GlWindow : public FrameSize {
 public:
  enum Flags : uint32_t {
    kTopmost = 0x001,
    kFullscreen = 0x004,
    kNoStencil = 0x008,
    kNoAlpha = 0x010,
    kNoDepth = 0x020,
    kOffscreenFormat = 0x040,
    kHidden = 0x200,
    kAntialias = 0x400,
  };
  static constexpr int kMaxWindows = 16;

  GlWindow() = default;
  ~GlWindow() { Close(); }
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  bool Create(int32_t width, int32_t height, int32_t bits, uint32_t flags, const char* title);
  // Restores display mode, cursor and gamma and releases everything Create made; idempotent.
  void Close();
  bool PumpMessages();
  bool WasPressed(int key);
  void Swap();
  void SetViewport(int32_t width, int32_t height);
  int32_t Width() const override { return width_; }
  int32_t Height() const override { return height_; }
  int32_t ColourBits() const { return colourBits_; }
  uint32_t WindowFlags() const { return flags_; }
  SDL_Window* Handle() const { return window_; }
  uint8_t KeyState(int key) const { return keys_[key & 0xFF]; }

  void SetGamma(float gamma);
  void RestoreGamma();

  // What the window procedure does with one event addressed to this window.
  void HandleEvent(const SDL_Event& event);
  // Also tells listener of every event addressed to this window (the authoring overlay's mouse).
  using EventListener = void (*)(void* context, const SDL_Event& event);
  void SetEventListener(EventListener listener, void* context) {
    listener_ = listener;
    listenerContext_ = context;
  }

  static bool CheckOs();
  static bool CheckMemory(int32_t megabytes);
  static bool LoadWglEntryPoints(bool quiet);
  static bool LoadGlEntryPoints(bool quiet);
  static bool HasExtension(const char* name);

 private:
  bool OpenWindow(uint32_t sdlFlags);
  bool MakeContext();
  void ReleaseContext();
  void ForgetWindow();

  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t colourBits_ = 0;
  uint32_t flags_ = 0;
  uint8_t keys_[256] = {};
  void* context_ = nullptr;
  LayerContextPtr layer_;
  FramePacer pacer_;
  SDL_Window* window_ = nullptr;
  char title_[256] = {};
  bool gammaSaved_ = false;
  uint16_t savedRamp_[3][256] = {};
  bool cursorHidden_ = false;
  EventListener listener_ = nullptr;
  void* listenerContext_ = nullptr;
};

// The virtual-key code of an SDL key, 0 for keys the program has no code for.
int VirtualKeyFromSdl(int sdlKey);
// The gamma ramp entry i (0..255) for gamma g.
uint16_t GammaRampEntry(float gamma, int i);
// The depth a fullscreen change would get: `bits` when a mode of that size and depth exists,
// else once more 32 (or 16 when bits was 32), else 0 (go windowed). `depths[i]` are the depths
// of the modes with the wanted size.
int32_t ChooseFullscreenDepth(int32_t bits, const int32_t* depths, int count);

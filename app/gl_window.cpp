/*
 * Runs an SDL2 window with a GL context from creation to teardown. Create picks a display mode,
 * opens a hidden window, makes a context and, when antialiasing is asked for, replaces both with a
 * multisampled pair before showing the result. From then on PumpMessages takes events from SDL's
 * one queue and hands them through a shared window table to the window they name, which updates
 * its key states and viewport, while Swap presents frames. Close undoes it all and also cleans up
 * after a Create that failed half way. The small free functions hold the key, gamma and depth
 * arithmetic.
 */
#include "app/gl_window.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/interrupt.h"
#include "app/pixel_format.h"
#include "platform/gl/extension_list.h"
#include "platform/gl/gl.h"
#include "platform/os/display.h"
#include "platform/os/system_info.h"

// The window table: the window procedure finds the GlWindow of an event through it.
struct WindowEntry {
  SDL_Window* handle;
  GlWindow* window;
};
static WindowEntry gWindows[GlWindow::kMaxWindows];
static int gWindowCount = 0;

static GlWindow* FindWindow(uint32_t windowId) {
  SDL_Window* handle = SDL_GetWindowFromID(windowId);
  // Rejecting null here also keeps the search from matching an entry whose handle is null, as it
  // is while Create swaps windows.
  if (!handle) return nullptr;
  for (int i = 0; i < gWindowCount; ++i)
    if (gWindows[i].handle == handle) return gWindows[i].window;
  return nullptr;
}

static uint32_t EventWindowId(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT: return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return event.key.windowID;
    default: return 0;
  }
}

// Every code returned is at most 190, so HandleEvent can index its 256 key states without a mask.
// SDL's letter keys are the lower-case ASCII codes in sequence: SDLK_c gives 'A' + 2 = 67.
int VirtualKeyFromSdl(int key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return 112 + (key - SDLK_F1);
  switch (key) {
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_RETURN: return 13;
    case SDLK_ESCAPE: return 27;
    case SDLK_SPACE: return 32;
    case SDLK_PAGEUP: return 33;
    case SDLK_PAGEDOWN: return 34;
    case SDLK_END: return 35;
    case SDLK_HOME: return 36;
    case SDLK_LEFT: return 37;
    case SDLK_UP: return 38;
    case SDLK_RIGHT: return 39;
    case SDLK_DOWN: return 40;
    case SDLK_INSERT: return 45;
    case SDLK_DELETE: return 46;
    case SDLK_COMMA: return 188;
    case SDLK_PERIOD: return 190;
    default: return 0;
  }
}

// Counts steps from 1 to 256, so the last entry reaches full scale. With gamma 2, entry 63 is the
// square root of 64/256, 0.5, which scales to 32767.5 and rounds to 32768.
uint16_t GammaRampEntry(float gamma, int i) {
  float e = 1.0f / gamma;
  double v = std::pow((i + 1) / 256.0, double(e)) * 65535.0 + 0.5;
  // Written as a negated test so that a NaN, for which every comparison is false, also becomes 0.
  if (!(v >= 0)) v = 0;
  // Entry 255 comes to 65535.5 before this limit.
  if (v > 65535) v = 65535;
  return uint16_t(v);
}

// A request for 24 bits where only 32 and 16 are offered gets 32; a request for 32 where only 16
// is offered gets 16. An empty list gives 0.
int32_t ChooseFullscreenDepth(int32_t bits, const int32_t* depths, int count) {
  auto offered = [&](int32_t depth) {
    for (int i = 0; i < count; ++i)
      if (depths[i] == depth) return true;
    return false;
  };
  if (offered(bits)) return bits;
  int32_t retry = bits != 32 ? 32 : 16;
  return offered(retry) ? retry : 0;
}

// Sets the display mode the window gets when it goes fullscreen; 0 when no depth fits.
static int32_t FindDisplayMode(int32_t width, int32_t height, int32_t bits, SDL_DisplayMode* mode) {
  SDL_DisplayMode modes[64];
  int32_t depths[64] = {};
  int count = 0;
  // SDL reports failure as a negative number, which skips the loop; with no depths collected the
  // result is 0 and Create goes windowed.
  int total = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < total && count < 64; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, i, &m) != 0 || m.w != width || m.h != height) continue;
    modes[count] = m;
    // Bytes, not significant bits: an XRGB mode is a 32-bit mode, as the display reports it.
    depths[count] = SDL_BYTESPERPIXEL(m.format) * 8;
    ++count;
  }
  int32_t depth = ChooseFullscreenDepth(bits, depths, count);
  // The first listed mode of the chosen depth wins. With depth 0 the caller's mode is left
  // untouched.
  for (int i = 0; i < count && depth; ++i) {
    if (depths[i] == depth) {
      *mode = modes[i];
      break;
    }
  }
  return depth;
}

// Centres the window on display 0: on a screen 1920 wide starting at 0, a window 800 wide goes to
// x = 960 - 400 = 560. The pixel format must be applied before the call, since SDL uses it when
// making the window.
bool GlWindow::OpenWindow(uint32_t sdlFlags) {
  SDL_Rect screen = {0, 0, 0, 0};
  SDL_GetDisplayBounds(0, &screen);
  // SDL places the client area; it has no frame of its own to adjust for.
  int x = screen.x + screen.w / 2 - width_ / 2;
  int y = screen.y + screen.h / 2 - height_ / 2;
  window_ = SDL_CreateWindow(title_, x, y, width_, height_, sdlFlags);
  return window_ != nullptr;
}

bool GlWindow::MakeContext() {
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    std::printf("Could not create open GL context.\n");
    return false;
  }
  if (SDL_GL_MakeCurrent(window_, context_) != 0) {
    std::printf("Could not make open GL context current.\n");
    return false;
  }
  layer_ = CreateLayerContext();
  return true;
}

// The order matters: the pending fence belongs to this context and is deleted while it is still
// current, and the layer goes before the context as well. Clearing the pointer makes a second call
// do nothing.
void GlWindow::ReleaseContext() {
  if (!context_) return;
  pacer_.Reset();
  layer_.reset();
  SDL_GL_MakeCurrent(window_, nullptr);
  SDL_GL_DeleteContext(context_);
  context_ = nullptr;
}

// Closes the gap by moving later entries down, so the live entries stay at the front of the table.
// A window that never got an entry changes nothing.
void GlWindow::ForgetWindow() {
  for (int i = 0; i < gWindowCount; ++i) {
    if (gWindows[i].window != this) continue;
    for (int j = i + 1; j < gWindowCount; ++j) gWindows[j - 1] = gWindows[j];
    --gWindowCount;
    break;
  }
}

bool GlWindow::Create(int32_t width, int32_t height, int32_t bits, uint32_t flags,
                      const char* title) {
  if (gWindowCount >= kMaxWindows) return false;
  std::snprintf(title_, sizeof title_, "%s", title ? title : "");
  width_ = width;
  height_ = height;
  colourBits_ = bits;
  flags_ = flags;
  if (!OpenDisplay()) {
    std::printf("Could not create window.\n");
    return false;
  }

  SDL_DisplayMode mode = {};
  if (flags_ & kFullscreen) {
    // A size or depth the display cannot give clears the fullscreen flag, so every later test of
    // it, here and in Close, treats the window as an ordinary one.
    int32_t depth = FindDisplayMode(width, height, bits, &mode);
    if (depth)
      colourBits_ = depth;
    else
      flags_ &= ~uint32_t(kFullscreen);
  }
  // Hidden until the end, so a first window that antialiasing discards is never seen.
  uint32_t sdlFlags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  if (flags_ & kFullscreen)
    sdlFlags |= SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS;
  else
    sdlFlags |= SDL_WINDOW_RESIZABLE;
  if (flags_ & kTopmost) sdlFlags |= SDL_WINDOW_ALWAYS_ON_TOP;

  // Comes after the mode search because that may have changed the colour depth.
  PixelFormatRequest standard = StandardPixelFormat(colourBits_, flags_);
  ApplyPixelFormat(standard);
  if (!OpenWindow(sdlFlags)) {
    std::printf("Could not create window.\n");
    return false;
  }
  if (flags_ & kFullscreen) SDL_SetWindowDisplayMode(window_, &mode);
  // Registered as soon as the window exists. On the failure returns below, the window, context and
  // table entry stay for Close to release.
  gWindows[gWindowCount++] = {window_, this};
  if (!MakeContext()) return false;
  if (!glLayerInit())
    std::printf("Warning: the GL layer cannot emulate the NVIDIA extensions on this driver.\n");
  int32_t standardId = CurrentPixelFormatId();

  LoadWglEntryPoints(true);
  LoadGlEntryPoints(true);

  if (flags_ & kAntialias) {
    std::printf("Format 0x%x not enough.. trying advanced.\n", unsigned(standardId));
    std::printf("Antialiasing on.. creating advanced gl window...\n");
    ReleaseContext();
    // The layer answers like a driver would when it knows the formats; otherwise SDL picks the
    // framebuffer configuration for these attributes as it makes the window, and the format is
    // the one the new context got.
    int32_t advanced = ChooseAdvancedPixelFormat(flags_);
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    // The entry itself stays, still the last in the table, but its old handle is dead. It stays
    // null if the second window cannot be made.
    gWindows[gWindowCount - 1].handle = nullptr;
    ApplyPixelFormat(AdvancedPixelFormat(flags_));
    if (!OpenWindow(sdlFlags)) {
      std::printf(advanced ? "Could not create advanced gl window.\n"
                           : "Advance pixel format not available.\n");
      return false;
    }
    gWindows[gWindowCount - 1].handle = window_;
    if (flags_ & kFullscreen) SDL_SetWindowDisplayMode(window_, &mode);
    if (!MakeContext()) return false;
    if (!glLayerInit())
      std::printf("Warning: the GL layer cannot emulate the NVIDIA extensions on this driver.\n");
    // Having a context does not prove it is multisampled, so the buffers it really got are asked
    // for.
    int sampleBuffers = 0;
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &sampleBuffers);
    if (sampleBuffers < 1) {
      if (advanced)
        std::printf("Could not set advanced pixel format 0x%x.\n", unsigned(advanced));
      else
        std::printf("Advance pixel format not available.\n");
      return false;
    }
    if (!advanced)
      std::printf("Extended pixel format: 0x%x (%i matches)\n", unsigned(CurrentPixelFormatId()), 1);
    glEnable(GL_MULTISAMPLE_ARB);
    // Only drivers with the filter-hint extension know the hint; others would flag an error.
    if (HasExtension("GL_NV_multisample_filter_hint"))
      glHint(GL_MULTISAMPLE_FILTER_HINT_NV, GL_NICEST);
  }

  // Screen savers and monitor power-down would interrupt a running demo.
  SDL_DisableScreenSaver();
  if (!(flags_ & kHidden)) {
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
  }
  SetViewport(width, height);
  if (flags_ & kFullscreen) {
    SDL_ShowCursor(SDL_DISABLE);
    cursorHidden_ = true;
  }
  return true;
}

void GlWindow::Close() {
  // The ramp belongs to the window on SDL, so it goes back before the window does.
  RestoreGamma();
  if (cursorHidden_) {
    SDL_ShowCursor(SDL_ENABLE);
    cursorHidden_ = false;
  }
  // The context is released through its window, so it goes first.
  ReleaseContext();
  if (window_) {
    // Leaving fullscreen gives the display its own mode back.
    if (flags_ & kFullscreen) SDL_SetWindowFullscreen(window_, 0);
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_EnableScreenSaver();
  }
  ForgetWindow();
  // Cleared only now, because the fullscreen test above still needs the flags.
  flags_ = 0;
  title_[0] = '\0';
}

void GlWindow::HandleEvent(const SDL_Event& event) {
  // The listener sees the event before the window's own size or key state changes.
  if (listener_) listener_(listenerContext_, event);
  switch (event.type) {
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        SetViewport(event.window.data1, event.window.data2);
      } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        // Turned into a quit event at the end of the shared queue, so a later PumpMessages call
        // that takes it returns false.
        SDL_Event quit = {};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
      }
      break;
    case SDL_KEYDOWN: {
      int key = VirtualKeyFromSdl(event.key.keysym.sym);
      // Key repeats arrive with bit 0 already set and are ignored, so holding a key counts as one
      // press even after WasPressed has taken it.
      if (key && !(keys_[key] & 1)) keys_[key] = 3;
      break;
    }
    case SDL_KEYUP: {
      int key = VirtualKeyFromSdl(event.key.keysym.sym);
      // Drops the down bit but keeps an unread press: 3 becomes 2, and 1 becomes 0.
      if (key) keys_[key] &= 2;
      break;
    }
    default:
      break;
  }
}

bool GlWindow::PumpMessages() {
  // The press bit outlasts the release, so a quick tap of Escape still counts. The Escape event
  // itself is handled in a call that returns true; the next call returns false.
  if (keys_[27] || InterruptSignal()) return false;
  SDL_Event event;
  if (!SDL_PollEvent(&event)) return true;
  if (event.type == SDL_QUIT) return false;
  // The queue serves all windows, so the event may belong to a window other than the one pumping.
  if (GlWindow* target = FindWindow(EventWindowId(event))) target->HandleEvent(event);
  return true;
}

bool GlWindow::WasPressed(int key) {
  uint8_t& state = keys_[key & 0xFF];
  if (!(state & 2)) return false;
  // Takes the press but leaves the down bit, so a held key goes from 3 to 1.
  state &= 1;
  return true;
}

void GlWindow::Swap() {
  if (!window_) return;
  SDL_GL_SwapWindow(window_);
  pacer_.Swapped();
}

void GlWindow::SetViewport(int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
  glViewport(0, 0, width, height);
}

void GlWindow::SetGamma(float gamma) {
  if (!window_) return;
  // Read only once, so a second SetGamma does not save our own ramp as the original.
  if (!gammaSaved_) {
    // Only a ramp that was really read may be put back later.
    if (SDL_GetWindowGammaRamp(window_, savedRamp_[0], savedRamp_[1], savedRamp_[2]) != 0) return;
    gammaSaved_ = true;
  }
  uint16_t ramp[256];
  for (int i = 0; i < 256; ++i) ramp[i] = GammaRampEntry(gamma, i);
  SDL_SetWindowGammaRamp(window_, ramp, ramp, ramp);
}

void GlWindow::RestoreGamma() {
  if (!gammaSaved_) return;
  // Lets the next SetGamma read the ramp afresh.
  gammaSaved_ = false;
  if (window_) SDL_SetWindowGammaRamp(window_, savedRamp_[0], savedRamp_[1], savedRamp_[2]);
}

bool GlWindow::CheckOs() {
  OsVersion version;
  if (!QueryOsVersion(&version)) return false;
  std::printf("OS: %i.%i.%i \n", version.major, version.minor, version.build);
  return version.major >= 5;
}

bool GlWindow::CheckMemory(int32_t megabytes) {
  MemoryStatus status;
  if (!QueryMemoryStatus(&status)) return false;
  // Shifting by 20 turns bytes into whole megabytes, rounding down.
  int64_t total = int64_t(status.totalPhysical >> 20);
  int64_t available = int64_t(status.availablePhysical >> 20);
  std::printf("Memory: %i mb total, %i mb free.\n", int(total), int(available));
  // Free memory decides, not the total: 16384 mb with 400 free fails a request for 512.
  return available >= megabytes;
}

bool GlWindow::HasExtension(const char* name) {
  // The extension list is separated by spaces, so a name containing one could only match across
  // two entries.
  if (!name || !*name || std::strchr(name, ' ')) return false;
  const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  // Without a current context there is no list, and the answer is false.
  return list && ExtensionListHas(list, name);
}

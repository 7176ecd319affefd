/*
 * Lets the window's clock, keys and swap drive the loop, and adds seeking and the overlay on top.
 * Seek turns key presses into one target time and stores the time and pause state that Swap then
 * draws with. A scrub made in the overlay during Swap waits in scrubTo_ until the next Seek hands
 * it out. WasPressed leaves Shift+Left and Shift+Right as flags that Seek reads and clears, so
 * they act at the Seek that follows.
 */
#include "app/authoring_host.h"

#include <SDL2/SDL.h>

#include <cstdio>

#include "app/gl_window.h"
#include "app/timeline.h"
#include "composition/composition.h"
#include "platform/os/timer.h"

namespace {

constexpr int kKeyHome = 36;
constexpr int kKeyF1 = 112;
constexpr int kKeyComma = 188;
constexpr int kKeyPeriod = 190;

bool Held(SDL_Keymod mod) { return (SDL_GetModState() & mod) != 0; }

}  // namespace

AuthoringHost::AuthoringHost(GlWindow& window, const Timeline& timeline, std::function<Composition*()> current,
                             const char* compositionPath)
    : window_(window), timeline_(timeline), current_(std::move(current)), bookmarks_(compositionPath),
      overlay_(window.Handle()) {
  window_.SetEventListener(&AuthoringHost::OnEvent, this);
}

// The window was given a raw pointer to this object, so it is withdrawn before the overlay member
// is destroyed.
AuthoringHost::~AuthoringHost() { window_.SetEventListener(nullptr, nullptr); }

void AuthoringHost::OnEvent(void* self, const SDL_Event& event) { static_cast<AuthoringHost*>(self)->overlay_.HandleEvent(event); }

uint32_t AuthoringHost::Now() { return TimerMilliseconds(); }

bool AuthoringHost::WasPressed(int key) {
  bool pressed = window_.WasPressed(key);
  if (pressed && Held(KMOD_SHIFT) && (key == kKeyLeft || key == kKeyRight)) {
    (key == kKeyLeft ? shiftLeft_ : shiftRight_) = true;
    return false;
  }
  return pressed;
}

bool AuthoringHost::Seek(float t, bool paused, float* to) {
  shown_ = t;
  paused_ = paused;
  if (window_.WasPressed(kKeyF1)) overlay_.SetVisible(!overlay_.Visible());
  const Composition* c = current_();
  // Without a composition or a positive rate a step is 1/25 = 0.04 s.
  float frame = c && c->framesPerSecond > 0 ? 1.0f / c->framesPerSecond : 1.0f / 25;
  bool seek = false;
  // Requests write the same target, so the last one wins: Home beats a frame step, and a scrub
  // beats both. At t = 0.4, Shift+Left asks for -0.6 and gets 0.
  auto go = [&](float time) {
    *to = time < 0 ? 0 : time;
    seek = true;
  };
  if (shiftLeft_) go(t - 1);
  if (shiftRight_) go(t + 1);
  shiftLeft_ = shiftRight_ = false;
  // A frame step is for looking at a still picture; while playing, the clock moves on anyway.
  if (window_.WasPressed(kKeyComma) && paused) go(t - frame);
  if (window_.WasPressed(kKeyPeriod) && paused) go(t + frame);
  if (window_.WasPressed(kKeyHome)) go(0);
  for (int n = 1; n <= Bookmarks::kCount; ++n) {
    if (!window_.WasPressed('0' + n)) continue;
    float time;
    if (Held(KMOD_CTRL)) {
      if (bookmarks_.Set(n, t)) std::printf("Bookmark %i set at %.3f s.\n", n, double(t));
    } else if (bookmarks_.Get(n, &time)) {
      go(time);
    } else {
      std::printf("Bookmark %i is not set (Ctrl+%i sets it).\n", n, n);
    }
  }
  if (scrubbed_) go(scrubTo_);
  scrubbed_ = false;
  return seek;
}

void AuthoringHost::Swap() {
  Composition* c = current_();
  OverlayFrame frame;
  frame.composition = c;
  // shown_ is playback time, while the overlay compares its time with layer spans in composition
  // time, hence the mapping.
  frame.time = timeline_.MapTime(shown_);
  frame.frameMs = frameMs_;
  frame.paused = paused_;
  float to;
  // The bar shows composition time; playback time from 0 maps onto it one to one in the first
  // pass through the span.
  if (overlay_.Draw(frame, &to)) {
    scrubbed_ = true;
    scrubTo_ = to;
  }
  window_.Swap();
  uint64_t now = SDL_GetPerformanceCounter();
  // Taken from one swap's return to the next, so waiting inside the swap counts. The first swap
  // has nothing to measure from and leaves 0.
  if (lastSwap_) frameMs_ = float(double(now - lastSwap_) * 1000.0 / double(SDL_GetPerformanceFrequency()));
  lastSwap_ = now;
}

bool AuthoringHost::PumpMessages() { return window_.PumpMessages(); }

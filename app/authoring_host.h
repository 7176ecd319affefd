// AuthoringHost: the main loop's host in player mode. Besides what the window gives (clock, keys,
// swap, messages) it owns the authoring keys, the bookmarks and the overlay:
//   F1 shows or hides the overlay; Shift+Left / Shift+Right move one second; comma / period move
//   one frame of the composition's rate while paused; Home goes to the start; Ctrl+1..9 set a
//   bookmark at the time shown, 1..9 jump to it.
// Left and Right with Shift held are its own, so they do not also move six seconds. Demo mode
// keeps the plain window host: none of this exists there.
#pragma once

#include <cstdint>
#include <functional>

#include "app/authoring_overlay.h"
#include "app/bookmarks.h"
#include "app/main_loop.h"

class Composition;
class GlWindow;
class Timeline;

class AuthoringHost : public LoopHost {
 public:
  // current: the composition playing now (watch mode replaces it), or none.
  AuthoringHost(GlWindow& window, const Timeline& timeline, std::function<Composition*()> current,
                const char* compositionPath);
  ~AuthoringHost() override;

  uint32_t Now() override;
  bool WasPressed(int key) override;
  bool Seek(float t, bool paused, float* to) override;
  // Draws the overlay over the frame, then swaps.
  void Swap() override;
  bool PumpMessages() override;

  AuthoringOverlay& Overlay() { return overlay_; }

 private:
  static void OnEvent(void* self, const SDL_Event& event);

  GlWindow& window_;
  const Timeline& timeline_;
  std::function<Composition*()> current_;
  Bookmarks bookmarks_;
  AuthoringOverlay overlay_;
  bool shiftLeft_ = false, shiftRight_ = false;
  float shown_ = 0;  // playback time of the frame being drawn
  bool paused_ = false;
  bool scrubbed_ = false;
  float scrubTo_ = 0;
  uint64_t lastSwap_ = 0;
  float frameMs_ = 0;
};

// AuthoringOverlay: the panel of player mode, toggled with F1 and hidden at first: the time and
// frame, frame time and fps, the composition's span with a scrub bar (click or drag to seek)
// and the layers active at this time. Dear ImGui with its SDL2 and fixed-function GL backends.
//
// It draws after the composition, over the back buffer. The composition expects the GL state it
// left, emulated parts included, so the overlay draws inside a push of every attribute through
// the player's GL layer, with the emulated combiners, texture shaders and vertex programs and
// the other texture units switched off for its own drawing; afterwards everything is as before.
// Hidden, it draws nothing at all.
#pragma once

#include <cstdint>

struct SDL_Window;
union SDL_Event;
class Composition;

struct OverlayFrame {
  const Composition* composition = nullptr;  // none while nothing is loaded
  float time = 0;       // composition time shown
  float frameMs = 0;    // wall-clock time of the last frame
  bool paused = false;
};

class AuthoringOverlay {
 public:
  // Needs the window's GL context current.
  explicit AuthoringOverlay(SDL_Window* window);
  ~AuthoringOverlay();
  AuthoringOverlay(const AuthoringOverlay&) = delete;
  AuthoringOverlay& operator=(const AuthoringOverlay&) = delete;

  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  // Every window event, for the mouse.
  void HandleEvent(const SDL_Event& event);
  // Draws the panel for this frame when visible. True with *seekTo when the scrub bar was
  // clicked or dragged to a composition time.
  bool Draw(const OverlayFrame& frame, float* seekTo);

 private:
  bool visible_ = false;
  bool started_ = false;
  // The pointer as the window's events last placed it; see Draw.
  bool hasPointer_ = false;
  float pointerX_ = 0, pointerY_ = 0;
};

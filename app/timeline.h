// Timeline: what the main loop and the capture need of the root composition.
#pragma once

class Timeline {
 public:
  virtual ~Timeline() = default;
  // Playback time (seconds since the start) into the composition's own time.
  virtual float MapTime(float t) const = 0;
  // True once playback time t has passed the end.
  virtual bool IsOver(float t) const = 0;
  // Draws the frame of composition time t into the back buffer.
  virtual void Render(float t) = 0;
};

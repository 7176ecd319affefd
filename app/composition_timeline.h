// The root composition as the main loop and the capture see it.
#pragma once

#include "app/timeline.h"
#include "composition/composition.h"

class CompositionTimeline : public Timeline {
 public:
  explicit CompositionTimeline(Composition& composition) : composition_(composition) {}
  float MapTime(float t) const override { return composition_.MapTime(t); }
  bool IsOver(float t) const override { return composition_.IsOver(t); }
  void Render(float t) override { composition_.Render(t); }

 private:
  Composition& composition_;
};

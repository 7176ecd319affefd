#include "app/main_loop.h"

#include "app/timeline.h"

float ElapsedSeconds(uint32_t elapsed) { return float(double(elapsed) * 0.001); }

void RunMainLoop(Timeline& timeline, LoopHost& host, bool loop) {
  uint32_t start = host.Now();
  bool paused = false;
  bool ended = false;
  float t = 0;
  if (!host.PumpMessages()) return;
  while (!ended) {
    // While paused the clock runs on, so resuming jumps ahead by the paused span.
    if (!paused) t = ElapsedSeconds(host.Now() - start);
    if (!loop) ended = timeline.IsOver(t);
    // Without Loop nothing wraps: the frame drawn once the composition is over shows it over,
    // not its first picture again. Before the end the mapped time is the time itself.
    timeline.Render(loop ? timeline.MapTime(t) : t);
    if (host.WasPressed(kKeySpace)) start = host.Now();
    if (host.WasPressed(kKeyP)) paused = !paused;
    if (host.WasPressed(kKeyLeft)) {
      // Going back past the start would put the start tick after now, and the unsigned
      // difference would read as some 49 days: the demo would end (or jump anywhere) instead.
      uint32_t now = host.Now();
      start = now - start < 6000 ? now : start + 6000;
    }
    if (host.WasPressed(kKeyRight)) start -= 6000;
    float to;
    if (host.Seek(t, paused, &to)) {
      start = host.Now() - uint32_t(double(to) * 1000.0 + 0.5);
      t = to;
    }
    host.Swap();
    if (!host.PumpMessages()) break;
  }
}

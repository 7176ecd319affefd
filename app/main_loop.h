// The main loop: wall-clock time becomes composition time, the composition renders that time,
// the buffers are swapped and the keys are polled, until the composition ends (unless Loop is
// on), Escape is pressed or the window closes. No frame limiter: it runs as fast as Swap allows.
//
// Time is the unsigned 32-bit difference of two millisecond ticks, so a clock that wraps is
// harmless. Left within the first six seconds goes back to time 0, never before it.
#pragma once

#include <cstdint>

class Timeline;

// The clock, keys and window as the loop sees them; the player passes the millisecond timer and
// the GlWindow, tests a scripted fake.
class LoopHost {
 public:
  virtual ~LoopHost() = default;
  virtual uint32_t Now() = 0;
  virtual bool WasPressed(int key) = 0;
  virtual void Swap() = 0;
  // False means quit.
  virtual bool PumpMessages() = 0;
  // Asked once a frame after the keys, with the playback time drawn: true with *to when
  // playback is to go on from another time (the authoring keys and the overlay's scrub bar).
  virtual bool Seek(float /*t*/, bool /*paused*/, float* /*to*/) { return false; }
};

enum VirtualKey {
  kKeyEscape = 27,
  kKeySpace = 32,
  kKeyLeft = 37,
  kKeyRight = 39,
  kKeyP = 'P',
};

// Playback time of `elapsed` milliseconds, rounded to single precision.
float ElapsedSeconds(uint32_t elapsed);

void RunMainLoop(Timeline& timeline, LoopHost& host, bool loop);

// SIGINT and SIGTERM end a run within a second wherever it is: loading, a frame that takes
// minutes, a capture. The handler only notes the signal; the program looks at it where it
// pumps window messages (every loading step, every frame) and ends as it would on Escape. When
// that does not happen soon enough (a long warm-up, a long frame), a watchdog thread ends the
// process itself, after running the finisher that a capture registers, so that a capture
// stopped with Ctrl-C is still a whole, playable file. The exit code is 128 + the signal.
#pragma once

#include <functional>
#include <mutex>

// Installs the handlers (before SDL, which then keeps its own out) and starts the watchdog.
void InstallInterruptHandlers();
// The signal that asked the run to end, 0 while none did.
int InterruptSignal();
// 128 + the signal, the exit code of an interrupted run.
int InterruptExitCode();

// What the watchdog does before it ends the process; one at a time. The finisher runs with the
// lock held: the main thread holds the same lock (InterruptLock) around what the finisher must
// not overlap, such as writing a frame into the file being finished.
void SetInterruptFinisher(std::function<void()> finisher);
std::mutex& InterruptLock();

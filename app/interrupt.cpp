#include "app/interrupt.h"

#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// What is left to the main thread before the watchdog steps in: enough to end a frame of an
// ordinary composition and tear down, short enough that the whole stays under a second.
constexpr auto kGrace = std::chrono::milliseconds(600);

volatile sig_atomic_t g_signal = 0;
sem_t g_raised;
// Never destroyed: the watchdog may still take the lock while the main thread runs the
// static destructors of a normal exit.
std::mutex* g_lock = new std::mutex;
std::function<void()>* g_finisher = new std::function<void()>;

void Handle(int signal) {
  if (g_signal == 0) g_signal = signal;
  sem_post(&g_raised);  // async-signal-safe, unlike anything that would wake a condition
}

void Watch() {
  while (sem_wait(&g_raised) != 0) {
  }
  std::this_thread::sleep_for(kGrace);
  std::lock_guard<std::mutex> hold(*g_lock);
  if (*g_finisher) (*g_finisher)();
  std::printf("Interrupted.\n");
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(InterruptExitCode());
}

}  // namespace

void InstallInterruptHandlers() {
  sem_init(&g_raised, 0, 0);
  struct sigaction action = {};
  action.sa_handler = Handle;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::thread(Watch).detach();
}

int InterruptSignal() { return g_signal; }

int InterruptExitCode() { return 128 + g_signal; }

void SetInterruptFinisher(std::function<void()> finisher) {
  std::lock_guard<std::mutex> hold(*g_lock);
  *g_finisher = std::move(finisher);
}

std::mutex& InterruptLock() { return *g_lock; }

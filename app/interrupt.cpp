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

volatile sig_atomic_t gSignal = 0;
sem_t gRaised;
// Never destroyed: the watchdog may still take the lock while the main thread runs the
// static destructors of a normal exit.
std::mutex* gLock = new std::mutex;
std::function<void()>* gFinisher = new std::function<void()>;

void Handle(int signal) {
  if (gSignal == 0) gSignal = signal;
  sem_post(&gRaised);  // async-signal-safe, unlike anything that would wake a condition
}

void Watch() {
  while (sem_wait(&gRaised) != 0) {
  }
  std::this_thread::sleep_for(kGrace);
  std::lock_guard<std::mutex> hold(*gLock);
  if (*gFinisher) (*gFinisher)();
  std::printf("Interrupted.\n");
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(InterruptExitCode());
}

}  // namespace

void InstallInterruptHandlers() {
  sem_init(&gRaised, 0, 0);
  struct sigaction action = {};
  action.sa_handler = Handle;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::thread(Watch).detach();
}

int InterruptSignal() { return gSignal; }

int InterruptExitCode() { return 128 + gSignal; }

void SetInterruptFinisher(std::function<void()> finisher) {
  std::lock_guard<std::mutex> hold(*gLock);
  *gFinisher = std::move(finisher);
}

std::mutex& InterruptLock() { return *gLock; }

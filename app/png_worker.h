// PngWorker: encodes and writes captured frames as PNG files on a thread of its own, in the
// order they were submitted, so the main thread draws the next frame meanwhile (deflating a
// frame costs more than drawing most of them). A ring of a few frame buffers is handed back and
// forth: in a long capture nothing is allocated per frame, and the main thread waits only when
// the worker is that many frames behind.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class PngWorker {
 public:
  PngWorker();
  ~PngWorker();
  PngWorker(const PngWorker&) = delete;
  PngWorker& operator=(const PngWorker&) = delete;

  // The buffer for the next frame; waits while every buffer is queued. Fill it with
  // width * height * 3 bytes, bottom row first, then Submit.
  std::vector<uint8_t>& NextBuffer();
  // Queues the buffer from NextBuffer as the file `path`. False once any write has failed (the
  // worker said why in an "Error: " line).
  bool Submit(const char* path, int32_t width, int32_t height);
  // Waits until every queued frame is written and stops the thread; false when a write failed.
  // Safe to call more than once.
  bool Finish();

 private:
  static constexpr int kSlots = 4;
  struct Slot {
    char path[4096 + 32];
    int32_t width, height;
    std::vector<uint8_t> pixels;
  };
  void Run();

  Slot slots_[kSlots];
  int head_ = 0;    // the next slot to fill
  int queued_ = 0;  // slots from head_ - queued_ up to head_ wait for the worker
  bool stopping_ = false;
  bool failed_ = false;
  std::mutex lock_;
  std::condition_variable changed_;
  std::thread thread_;
};

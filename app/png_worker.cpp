/*
 * A bounded queue between one producer and one worker thread, guarded by a single mutex and
 * condition variable. The producer calls NextBuffer, fills the pixels, then calls Submit; Run
 * writes the oldest slot first, and Finish lets the queue drain before joining.
 */
#include "app/png_worker.h"

#include <cstdio>

#include "app/png_writer.h"

PngWorker::PngWorker() : thread_([this] { Run(); }) {}

PngWorker::~PngWorker() { Finish(); }

std::vector<uint8_t>& PngWorker::NextBuffer() {
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this] { return queued_ < kSlots; });
  return slots_[head_].pixels;
}

bool PngWorker::Submit(const char* path, int32_t width, int32_t height) {
  std::unique_lock<std::mutex> hold(lock_);
  if (failed_ || stopping_) return false;
  Slot& slot = slots_[head_];
  std::snprintf(slot.path, sizeof slot.path, "%s", path);
  slot.width = width;
  slot.height = height;
  head_ = (head_ + 1) % kSlots;
  ++queued_;
  changed_.notify_all();
  return true;
}

bool PngWorker::Finish() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> hold(lock_);
  return !failed_;
}

void PngWorker::Run() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] { return queued_ > 0 || stopping_; });
    if (queued_ == 0) return;
    // Adding kSlots keeps the index from going negative: head_ 1 with 3 queued gives (1 - 3 + 4) %
    // 4 = 2.
    Slot& slot = slots_[(head_ - queued_ + kSlots) % kSlots];
    // After a failure the rest is dropped: the capture is ending. The main thread touches a
    // queued slot only after the worker has given it back.
    const bool skip = failed_;
    // Encoding runs unlocked so that other slots can be filled meanwhile; queued_ still counts
    // this one, so NextBuffer cannot hand it out.
    hold.unlock();
    bool ok = skip || WritePngBottomUp(slot.path, slot.width, slot.height, slot.pixels.data());
    hold.lock();
    if (!ok) failed_ = true;
    --queued_;
    changed_.notify_all();
  }
}

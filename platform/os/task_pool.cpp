#include "platform/os/task_pool.h"

#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

int32_t UsableProcessorCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  int32_t count = CPU_COUNT(&set);
  return count > 0 ? count : 1;
}

namespace {

// A loop in progress: indices are claimed one at a time, so uneven bodies balance themselves.
struct Loop {
  const std::function<void(int32_t)>* body;
  int32_t count;
  std::atomic<int32_t> next{0};
  std::atomic<int32_t> done{0};
  int32_t helpers = 0;  // workers inside the loop, counted under the pool's lock
};

thread_local bool insideBody = false;

class Pool {
 public:
  Pool() {
    const int32_t workers = UsableProcessorCount() - 1;
    for (int32_t i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  bool HasWorkers() const { return !threads_.empty(); }

  void Run(Loop* loop) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      loops_.push_back(loop);
    }
    wake_.notify_all();
    RunIndices(loop);
    // The loop lives on the caller's stack: no worker may still hold it when this returns.
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [loop] { return loop->done.load() == loop->count && loop->helpers == 0; });
    for (auto it = loops_.begin(); it != loops_.end(); ++it) {
      if (*it == loop) {
        loops_.erase(it);
        break;
      }
    }
  }

 private:
  // Claims and runs indices until none are left; the thread that finishes the last one wakes
  // the loop's caller.
  void RunIndices(Loop* loop) {
    insideBody = true;
    for (int32_t i = loop->next++; i < loop->count; i = loop->next++) {
      (*loop->body)(i);
      if (++loop->done == loop->count) {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_.notify_all();
      }
    }
    insideBody = false;
  }

  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !loops_.empty(); });
      if (stopping_) return;
      Loop* loop = loops_.front();
      // Every index is claimed: the loop needs no more helpers, though its last calls may
      // still be running.
      if (loop->next.load() >= loop->count) {
        loops_.pop_front();
        continue;
      }
      ++loop->helpers;
      lock.unlock();
      RunIndices(loop);
      lock.lock();
      if (--loop->helpers == 0) finished_.notify_all();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::deque<Loop*> loops_;
  bool stopping_ = false;
};

Pool& SharedPool() {
  static Pool instance;
  return instance;
}

}  // namespace

void ParallelFor(int32_t count, const std::function<void(int32_t)>& body) {
  if (count <= 0) return;
  if (count == 1 || insideBody || !SharedPool().HasWorkers()) {
    for (int32_t i = 0; i < count; ++i) body(i);
    return;
  }
  Loop loop;
  loop.body = &body;
  loop.count = count;
  SharedPool().Run(&loop);
}

#include "parallel/worker_pool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace pellmire {

namespace {

// One RunBeside call: its copies not yet finished, and the first exception one of them threw.
struct Group {
  std::int32_t pending = 0;  // guarded by the pool's mutex, as `thrown` is
  std::condition_variable done;
  std::exception_ptr thrown;
};

struct Job {
  const std::function<void()>* task;
  Group* group;
};

class Pool {
 public:
  void Prepare(std::int32_t workers) {
    {
      const std::lock_guard lock(mutex_);
      if (workers <= wanted_) return;
      wanted_ = workers;
      if (growing_ > 0) return;  // the threads starting others see the new count
      ++started_;
      ++growing_;
    }
    StartOne();
  }

  void Run(std::int32_t copies, const std::function<void()>& task, const std::function<void()>& own) {
    Group group;
    {
      const std::lock_guard lock(mutex_);
      for (std::int32_t i = 0; i < copies; ++i) jobs_.push_back({&task, &group});
      group.pending = copies;
    }
    for (std::int32_t i = 0; i < copies; ++i) ready_.notify_one();
    std::exception_ptr thrown;
    try {
      own();
    } catch (...) {
      thrown = std::current_exception();  // passed on once no copy can touch the caller's state
    }
    std::unique_lock lock(mutex_);
    // Copies still queued are dropped: `own` has done their share.
    const auto ours = [&group](const Job& j) { return j.group == &group; };
    const auto dropped = std::count_if(jobs_.begin(), jobs_.end(), ours);
    jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(), ours), jobs_.end());
    group.pending -= static_cast<std::int32_t>(dropped);
    group.done.wait(lock, [&group] { return group.pending == 0; });
    if (!thrown) thrown = group.thrown;
    lock.unlock();
    if (thrown) std::rethrow_exception(thrown);
  }

 private:
  // A new worker first starts others until there are as many as wanted, and so do the ones it
  // starts: the workers start in a tree. Starting a thread takes tens of microseconds, so one
  // thread starting fifteen in a row keeps the last one waiting for a millisecond or more.
  // Called with the thread counted in started_ and growing_.
  void StartOne() {
    try {
      std::thread([this] {
        Grow();
        Work();
      }).detach();
    } catch (const std::exception&) {  // short of threads or memory: as many as the system gives
      const std::lock_guard lock(mutex_);
      --started_;
      --growing_;
      wanted_ = started_;
    }
  }

  void Grow() {
    for (;;) {
      {
        const std::lock_guard lock(mutex_);
        if (started_ >= wanted_) {
          --growing_;
          return;
        }
        ++started_;
        ++growing_;
      }
      StartOne();
    }
  }

  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ready_.wait(lock, [this] { return !jobs_.empty(); });
      const Job job = jobs_.front();
      jobs_.pop_front();
      lock.unlock();
      std::exception_ptr thrown;
      try {
        (*job.task)();
      } catch (...) {
        // Out of memory in a task, say: passed to the caller of RunBeside, never std::terminate.
        thrown = std::current_exception();
      }
      lock.lock();
      if (thrown && !job.group->thrown) job.group->thrown = thrown;
      if (--job.group->pending == 0) job.group->done.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> jobs_;
  std::int32_t wanted_ = 0;
  std::int32_t started_ = 0;
  std::int32_t growing_ = 0;  // threads in Grow
};

// Never destroyed: its workers wait on it until the process ends.
Pool& ThePool() {
  static Pool* pool = new Pool;
  return *pool;
}

}  // namespace

void PrepareWorkers(std::int32_t threads) {
  if (threads > 1) ThePool().Prepare(threads - 1);
}

void RunBeside(std::int32_t copies, const std::function<void()>& task, const std::function<void()>& own) {
  if (copies <= 0) {
    own();
    return;
  }
  Pool& pool = ThePool();
  pool.Prepare(copies);
  pool.Run(copies, task, own);
}

}  // namespace pellmire

/*
 * Makes pages ahead on one worker thread: Prepare queues a packaged task and keeps its future
 * under the page's key, Work runs the queued tasks in order, and Take removes a matching future
 * and waits on it or makes the page itself. One mutex guards the pending list, the task queue and
 * the stop flag.
 */
#include "sandbox/readahead.h"

#include <algorithm>

namespace vesk::sandbox {

// worker_ is the last member, so the mutex, condition variable and queues exist before the thread
// starts using them.
ReadAhead::ReadAhead() : worker_(&ReadAhead::Work, this) {}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

SoapReply ReadAhead::Take(const PageKey& key, const Make& make) {
  std::future<SoapReply> made;
  {
    std::lock_guard lock(mu_);
    auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.key == key; });
    if (it != pending_.end()) {
      made = std::move(it->answer);
      pending_.erase(it);
    }
  }
  // get waits outside the lock, so a page still being made blocks only its taker, not Prepare or
  // the worker.
  return made.valid() ? made.get() : make();
}

void ReadAhead::Prepare(PageKey key, Make make) {
  {
    std::lock_guard lock(mu_);
    if (std::any_of(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.key == key; })) return;
    // A page nobody took is given up for the new one; the worker may still make it.
    if (pending_.size() == kKept) pending_.erase(pending_.begin());
    std::packaged_task<SoapReply()> task(std::move(make));
    pending_.push_back(Pending{std::move(key), task.get_future()});
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void ReadAhead::Work() {
  std::unique_lock lock(mu_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    if (stopping_) return;
    std::packaged_task<SoapReply()> task = std::move(tasks_.front());
    tasks_.pop_front();
    // The task runs unlocked, so Take and Prepare can proceed while a page is being made.
    lock.unlock();
    task();
    lock.lock();
  }
}

}  // namespace vesk::sandbox

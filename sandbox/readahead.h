// List pages made ahead of their request. A client syncing a catalog asks
// for one page after the other; once a page is answered, the next one of the
// same list is made on a worker thread while the client digests the first,
// so that each answer is ready when asked for and the sandbox's cost of a
// page hides behind the client's.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sandbox/dataset.h"
#include "sandbox/soap_reply.h"

namespace vesk::sandbox {

// One page of one list of one dataset.
struct PageKey {
  std::shared_ptr<const Dataset> data;  // kept, so its address names no other dataset while the key lives
  std::string operation;
  std::string since;  // the list's other parameters
  uint64_t count;
  uint64_t offset;

  bool operator==(const PageKey&) const = default;
};

class ReadAhead {
 public:
  using Make = std::function<SoapReply()>;

  ReadAhead();
  ~ReadAhead();  // drops the pages not taken and ends the worker
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The page made ahead for key (waiting while it is being made), taken
  // once; else the page that make makes now.
  SoapReply Take(const PageKey& key, const Make& make);
  // Has make make the page for key on the worker. make must hold what it
  // needs, the dataset included.
  void Prepare(PageKey key, Make make);

 private:
  struct Pending {
    PageKey key;
    std::future<SoapReply> answer;
  };
  static constexpr std::size_t kKept = 4;  // pages made ahead and not yet taken

  void Work();

  std::mutex mu_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::vector<Pending> pending_;                      // oldest first
  std::deque<std::packaged_task<SoapReply()>> tasks_;  // for the worker, oldest first
  std::thread worker_;
};

}  // namespace vesk::sandbox

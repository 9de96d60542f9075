// Everything the sandbox's two sides share while it runs: the dataset
// served (replaced as a whole on every change), the injected rules, the
// journal of received requests and the desk of submitted applications.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "base/error.h"
#include "sandbox/dataset.h"
#include "sandbox/desk.h"
#include "sandbox/journal.h"
#include "sandbox/rules.h"

namespace vesk::sandbox {

class State {
 public:
  explicit State(Dataset initial);

  // The dataset in force; it stays valid and unchanged while held.
  std::shared_ptr<const Dataset> data() const;

  // Runs change on a copy of the dataset in force and puts the copy in
  // force unless change fails. Changes run one at a time. change takes a
  // Dataset& and answers an Error.
  template <class F>
  Error Change(F&& change) {
    std::lock_guard writer(change_mu_);
    auto next = std::make_shared<Dataset>(*data());
    if (Error err = change(*next)) return err;
    Publish(std::move(next));
    return Error();
  }

  // Back to the start: the initial dataset, no rules, no requests, no
  // applications and the desk's settings as started.
  void Reset();

  Rules& rules() { return rules_; }
  Journal& journal() { return journal_; }
  Desk& desk() { return desk_; }

 private:
  void Publish(std::shared_ptr<const Dataset> next);

  const Dataset initial_;
  mutable std::mutex mu_;  // guards data_
  std::shared_ptr<const Dataset> data_;
  std::mutex change_mu_;
  Rules rules_;
  Journal journal_;
  Desk desk_;
};

}  // namespace vesk::sandbox

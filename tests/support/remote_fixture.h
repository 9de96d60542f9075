// A store file of its own for each test and the program's sandbox, reset
// before each test, with Settings pointing at it as the test endpoint
// would: the ground of the tests of use cases that call the remote service.
// Each test program builds its module's use cases in a small fixture of its
// own on top of this one.
#pragma once

#include <string>

#include "repositories/fixture.h"
#include "support/sandbox.h"

namespace vesk::testing {

class RemoteFixture : public StoreFixture {
 protected:
  // Started (once for the program) here already, for the members that ask
  // it for GUIDs; reset in SetUp.
  explicit RemoteFixture(const SandboxConfig& config) : sandbox_(&SharedSandbox(config)) {}

  void SetUp() override {
    StoreFixture::SetUp();
    sandbox_->Reset();
    sandbox_->PointSettingsHere();
  }

  Sandbox& sandbox() const { return *sandbox_; }

 private:
  Sandbox* sandbox_;  // the program's
};

// The text between <tag> and </tag>, the first time the tag occurs.
inline std::string Between(const std::string& body, const std::string& tag) {
  const auto start = body.find("<" + tag + ">");
  if (start == std::string::npos) return "";
  const auto from = start + tag.size() + 2;
  return body.substr(from, body.find("</" + tag + ">", from) - from);
}

}  // namespace vesk::testing

// A catalog store of its own for each test and the program's sandbox (see
// support/remote_fixture.h), with catalog pages of 100.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "catalog/members.h"
#include "config/params.h"
#include "support/capture.h"
#include "support/captured_log.h"
#include "support/remote_fixture.h"
#include "support/wait.h"

namespace vesk::catalog::testing {

using vesk::testing::Between;
using vesk::testing::CapturedLog;
using vesk::testing::Injection;
using vesk::testing::ReceivedRequest;
using vesk::testing::Sandbox;
using vesk::testing::SandboxConfig;

inline constexpr std::string_view kPassword = "catalog-test-pass";

// Each test gets its own store and sandbox; the sandbox logs in with fixed credentials and holds
// 250 business entities and 20 enterprises.
class CatalogFixture : public vesk::testing::RemoteFixture {
 protected:
  CatalogFixture() : RemoteFixture(Config()) {}

  static SandboxConfig Config() {
    SandboxConfig config;
    config.login = "catalog-test-login";
    config.password = std::string(kPassword);
    config.sizes = {{"businessEntities", 250}, {"enterprises", 20}};
    return config;
  }

  void SetUp() override {
    RemoteFixture::SetUp();
    // Runs after the base SetUp, so every test starts with catalog pages of 100; a test may call
    // SetPageSize again to change this.
    SetPageSize(100);
  }

  static void SetPageSize(int n) {
    models::RunLevelSettings r;
    r.CatalogCount = n;
    config::Settings().RunLevel.S.Set(r);
  }

  // Builds a usecase over a fresh repository on the fixture's store; value() presumes the
  // repository could be created.
  template <class C>
  std::shared_ptr<Usecase<C>> Make() {
    return std::make_shared<Usecase<C>>(Repository<C>::New(db()).value());
  }
};

// Waits (up to 20 s) until done() holds.
template <class F>
bool WaitUntil(F done) {
  return vesk::testing::WaitUntil(done, std::chrono::seconds(20));
}

}  // namespace vesk::catalog::testing

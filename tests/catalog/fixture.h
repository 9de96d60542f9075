// A catalog store of its own for each test and one sandbox for the program,
// with Settings pointing at the sandbox as the test endpoint would.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "catalog/members.h"
#include "config/params.h"
#include "log/log.h"
#include "repositories/fixture.h"
#include "support/capture.h"
#include "support/sandbox.h"
#include "support/wait.h"

namespace vesk::catalog::testing {

using vesk::testing::Injection;
using vesk::testing::ReceivedRequest;
using vesk::testing::Sandbox;
using vesk::testing::SandboxConfig;

inline constexpr std::string_view kPassword = "catalog-test-pass";

class CatalogFixture : public vesk::testing::StoreFixture {
 protected:
  static void SetUpTestSuite() {
    SandboxConfig config;
    config.login = "catalog-test-login";
    config.password = std::string(kPassword);
    config.sizes = {{"businessEntities", 250}, {"enterprises", 20}};
    sandbox_ = &vesk::testing::SharedSandbox(config);
  }
  void SetUp() override {
    StoreFixture::SetUp();
    sandbox_->Reset();
    sandbox_->PointSettingsHere();
    SetPageSize(100);
  }

  static void SetPageSize(int n) {
    models::RunLevelSettings r;
    r.CatalogCount = n;
    config::Settings().RunLevel.S.Set(r);
  }

  template <class C>
  std::shared_ptr<Usecase<C>> Make() {
    return std::make_shared<Usecase<C>>(Repository<C>::New(db()).value());
  }

  static Sandbox& sandbox() { return *sandbox_; }


  static Sandbox* sandbox_;
};

inline Sandbox* CatalogFixture::sandbox_ = nullptr;

// The text between <tag> and </tag>, the first time the tag occurs.
inline std::string Between(const std::string& body, const std::string& tag) {
  const auto start = body.find("<" + tag + ">");
  if (start == std::string::npos) return "";
  const auto from = start + tag.size() + 2;
  return body.substr(from, body.find("</" + tag + ">", from) - from);
}

// Waits (up to 20 s) until done() holds.
template <class F>
bool WaitUntil(F done) {
  return vesk::testing::WaitUntil(done, std::chrono::seconds(20));
}

// What the logger writes while it lives, at the given level. Read through a
// handle of its own, so reading never moves the writers' position.
class CapturedLog {
 public:
  explicit CapturedLog(log::Level level) : path_(dir_.File("log.txt")), saved_(log::GetLevel()) {
    file_ = std::fopen(path_.c_str(), "w");
    log::SetLevel(level);
    log::SetOutput(file_, false);
  }
  ~CapturedLog() {
    log::SetOutput(stderr, false);
    log::SetLevel(saved_);
    std::fclose(file_);
  }
  // Every line written so far (the logger flushes each one).
  std::string Text() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  vesk::testing::TempDir dir_;
  std::string path_;
  std::FILE* file_ = nullptr;
  log::Level saved_;
};

}  // namespace vesk::catalog::testing

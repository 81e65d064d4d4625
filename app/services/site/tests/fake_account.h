#pragma once

// A small stand-in for the API client's account state, and a URL launcher that records
// what it was asked to open.

#include <optional>
#include <string>
#include <vector>

#include "app/services/call_results/account_session_state.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app::testing {

class FakeAccount final : public AccountSessionState {
 public:
  int accountRevision() const override { return revision; }
  int authenticationGeneration() const override { return generation; }
  std::optional<std::string> accessToken() const override { return token; }
  std::string accessTokenOwner(const std::optional<std::string>& t) const override {
    return t && t == token ? owner : std::string();
  }

  int revision = 0;
  int generation = 0;
  std::optional<std::string> token;
  std::string owner;
};

class RecordingLauncher final : public plugins::UrlLauncher {
 public:
  explicit RecordingLauncher(toolkit::async::Executor& executor) : _executor(executor) {}
  toolkit::async::Future<bool> canLaunch(std::string) override { return answer(true); }
  toolkit::async::Future<bool> launch(std::string url) override {
    launched.push_back(url);
    if (fails) {
      toolkit::async::Completer<bool> done(_executor);
      done.completeError(std::runtime_error("no browser"));
      return done.future();
    }
    return answer(opens);
  }

  std::vector<std::string> launched;
  bool opens = true;
  bool fails = false;

 private:
  toolkit::async::Future<bool> answer(bool value) {
    toolkit::async::Completer<bool> done(_executor);
    done.complete(value);
    return done.future();
  }
  toolkit::async::Executor& _executor;
};

}  // namespace korvel::app::testing

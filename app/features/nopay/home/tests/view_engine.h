#pragma once

// An engine for the hooks' tests: it answers a view the test sets, counts what the hooks ask
// of it and keeps what is written into its UI event log.

#include <memory>
#include <string>
#include <vector>

#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "lib/json/json.h"

namespace korvel::app::home_testing {

class ViewEngine final : public NopayEngine {
 public:
  struct Logged {
    std::string name;
    json::Json props;
  };

  NopayHomeView shown;
  std::vector<bool> refreshes;
  int turnOffs = 0;
  std::vector<Logged> logged;

  void show(NopayHomeView v) {
    shown = std::move(v);
    notifyListeners();
  }
  std::vector<Logged> named(const std::string& name) const {
    std::vector<Logged> out;
    for (const Logged& l : logged) {
      if (l.name == name) out.push_back(l);
    }
    return out;
  }

  NopayHomeView view() override { return shown; }
  std::vector<NopayLocationOption> locationOptions() override { return {}; }
  toolkit::async::Future<NopayStartResult> start(std::string, bool) override {
    return toolkit::async::makeReadyFuture(NopayStartResult{});
  }
  toolkit::async::Future<void> refresh(bool signedIn) override {
    refreshes.push_back(signedIn);
    return toolkit::async::makeReadyFuture();
  }
  toolkit::async::Future<bool> turnOn() override { return toolkit::async::makeReadyFuture(true); }
  toolkit::async::Future<void> turnOff() override {
    ++turnOffs;
    return toolkit::async::makeReadyFuture();
  }
  NopayEventSink sink() override {
    return [this](std::string name, json::Json props) { logged.push_back({std::move(name), std::move(props)}); };
  }
};

}  // namespace korvel::app::home_testing

#pragma once

// What the blocked sites page and notice tests share: a signed-in account, in-memory
// preferences, and the fake runner's Draxo channel with the tunnel core loaded, whose blocked
// history the test writes as the core does (times relative to the tester's clock).
//
//   BlockedSitesWorld world(tester.executor(), tester.clock());
//   world.history({{3, 59s, "ads.example"}, {2, 61min, "tracker.example", 5}});

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/preferences/preferences.h"
#include "app/services/split_blocked_sites/split_blocked_sites.h"
#include "app/utils/testing/test_sign_in.h"
#include "lib/json/json.h"
#include "lib/time/iso8601.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/channels/method_channel.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app::testing {

struct HistoryEvent {
  std::int64_t seq;
  time::Duration age;
  std::string host;
  std::int64_t count = 1;
  bool page = false;
  std::string rule;
};

class BlockedSitesWorld {
 public:
  BlockedSitesWorld(toolkit::async::VirtualExecutor& executor, time::VirtualClock& clock)
      : runner(executor), _executor(executor), _clock(clock) {
    Preferences::setStorage(nullptr);
    MyAPI::reset();
    signInForTest("owner-1");
    SplitBlockedSites::configure({.messenger = &runner.appMessenger()});
  }
  ~BlockedSitesWorld() {
    SplitBlockedSites::configure({});
    MyAPI::reset();
    Preferences::setStorage(nullptr);
  }
  BlockedSitesWorld(const BlockedSitesWorld&) = delete;
  BlockedSitesWorld& operator=(const BlockedSitesWorld&) = delete;

  // A connect as the Draxo driver sends it loads the tunnel core; the answer arrives later.
  void loadCore() {
    const toolkit::channels::MethodChannel draxo(SplitBlockedSites::kChannel, runner.appMessenger());
    toolkit::channels::EncodableMap args;
    args.set("profile", std::string("profile"));
    args.set("trust_roots", std::string("roots"));
    args.set("seed", std::string("seed"));
    draxo.invokeMethod("connect", toolkit::channels::EncodableValue(args)).ignore();
  }

  // The core's history, newest first as given.
  void history(const std::vector<HistoryEvent>& events) {
    json::Json list = json::Json::array();
    for (const HistoryEvent& e : events) {
      list.push_back({{"seq", e.seq},
                      {"at", time::formatIso8601(_clock.wallNow() - e.age)},
                      {"host", e.host},
                      {"rule", e.rule.empty() ? e.host : e.rule},
                      {"port", 443},
                      {"network", "tcp"},
                      {"page", e.page},
                      {"count", e.count}});
    }
    runner.draxo.blockedEvents = list.dump();
  }

  // The preferences, loaded.
  std::shared_ptr<Preferences> prefs() {
    toolkit::async::Future<std::shared_ptr<Preferences>> loading = Preferences::getInstance();
    _executor.runUntilIdle();
    return loading.value();
  }
  // The stored choice of blocked-site notifications of "owner-1".
  void notify(bool on) {
    prefs()->setBool("split_block_notify.owner.v1.owner.owner-1", on).ignore();
    _executor.runUntilIdle();
  }

  korvel::testing::fakes::FakeRunner runner;

 private:
  toolkit::async::VirtualExecutor& _executor;
  time::VirtualClock& _clock;
};

}  // namespace korvel::app::testing

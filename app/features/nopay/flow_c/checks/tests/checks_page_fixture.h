#pragma once

// What the checks page's tests share: home views of a flow C test drive, and a stand-in for
// the flow B/C kit's custom checks that counts them as the kit does (five per trial, err
// "limit" past them, err "address" for an address the checks refuse) and answers each check
// when the test says so.
//
//   StandInChecks kit;
//   NopayCustomChecks checks = kit.checks();
//   ... a check runs ...
//   kit.answer({.ok = true, .ms = 840});

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/checks/nopay_checks.h"
#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "app/features/nopay/flow_bc/live/nopay_bc_view.h"
#include "app/features/nopay/flow_c/checks/nopay_custom_checks.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app::checks_page_testing {

namespace async = toolkit::async;

// A guest's flow C test drive, connected, in `stage` with `left` seconds of `stageSeconds`.
inline NopayHomeView flowC(int stage, std::int64_t left, std::optional<std::int64_t> stageSeconds = 300) {
  NopayHomeView v;
  v.flow = NopayFlow::c;
  v.stage = NopayHomeStage::running;
  v.look = NopayTunnelLook::connected;
  v.remainingSeconds = left;
  v.exit = {.country = "DE", .countryName = "Germany", .cityName = "Frankfurt"};
  v.homeCountryName = "Russia";
  v.homeCountryCode = "RU";
  v.chips = {{NopayCheckCategory::foreign, NopayChipState::ok},
             {NopayCheckCategory::video, NopayChipState::ok},
             {NopayCheckCategory::social, NopayChipState::failed},
             {NopayCheckCategory::messenger, NopayChipState::pending},
             {NopayCheckCategory::localDirect, NopayChipState::applied}};
  auto bc = std::make_shared<NopayBcView>();
  bc->flow = NopayFlow::c;
  bc->stage = stage;
  bc->stageSeconds = stageSeconds;
  bc->minutes = 5;
  bc->stage2Minutes = 25;
  bc->checkMs = {{NopayCheckCategory::foreign, 1250}, {NopayCheckCategory::video, 840},
                 {NopayCheckCategory::social, 3000}};
  v.bcView = std::move(bc);
  return v;
}

// The same view with its flow B/C part changed by `change`.
template <class F>
NopayHomeView withBc(NopayHomeView v, F change) {
  auto bc = std::make_shared<NopayBcView>(*v.bcView);
  change(*bc);
  v.bcView = std::move(bc);
  return v;
}

class StandInChecks {
 public:
  static constexpr int kPerTrial = 5;

  NopayCustomChecks checks() {
    std::weak_ptr<State> weak = _state;
    return {.left = [weak] {
              const auto s = weak.lock();
              return s ? std::max(0, kPerTrial - s->used) : 0;
            },
            .check = [weak](std::string address) -> async::Future<NopayCheckResult> {
              const auto s = weak.lock();
              if (!s) return async::makeReadyFuture(NopayCheckResult{.ok = false, .err = "limit"});
              s->asked.push_back(address);
              if (!NopayChecks::parseCustomAddress(address)) {
                return async::makeReadyFuture(NopayCheckResult{.ok = false, .err = "address"});
              }
              if (s->used >= kPerTrial) return async::makeReadyFuture(NopayCheckResult{.ok = false, .err = "limit"});
              ++s->used;
              s->pending.emplace_back();
              return s->pending.back().future();
            }};
  }

  // The oldest check still running gets its result (or its failure).
  void answer(NopayCheckResult result) {
    ASSERT_FALSE(_state->pending.empty());
    _state->pending.front().complete(result);
    _state->pending.erase(_state->pending.begin());
  }
  void fail() {
    ASSERT_FALSE(_state->pending.empty());
    _state->pending.front().completeError(std::make_exception_ptr(std::runtime_error("tunnel gone")));
    _state->pending.erase(_state->pending.begin());
  }
  // Spends checks as other sheets of the same trial did.
  void spend(int n) { _state->used += n; }

  const std::vector<std::string>& asked() const { return _state->asked; }
  int used() const { return _state->used; }
  std::size_t running() const { return _state->pending.size(); }

 private:
  struct State {
    int used = 0;
    std::vector<std::string> asked;
    std::vector<async::Completer<NopayCheckResult>> pending;
  };
  std::shared_ptr<State> _state = std::make_shared<State>();
};

}  // namespace korvel::app::checks_page_testing

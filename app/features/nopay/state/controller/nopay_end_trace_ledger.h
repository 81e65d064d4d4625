#pragma once

// NopayEndTraceLedger: which once-per-trial end actions were already taken, across app
// restarts. Kept in the preferences under "nopay_end_trace_v1" as
// {"trial": <trial id>, "marks": ["postEndNet", "selfStopped"]}.
//
//   if (co_await ledger->claim(trialId, NopayEndMark::postEndNet)) runTheCheck();
//
// claim answers true the first time a mark is claimed for a trial, false after; a claim for
// another trial forgets the marks of the one before. Preference failures are ignored (a
// failed write still answers true). One ledger per process, on the app's event loop.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/preferences/preferences.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

enum class NopayEndMark { postEndNet, selfStopped };

// "postEndNet", "selfStopped".
std::string_view nameOf(NopayEndMark mark);

class NopayEndTraceLedger : public std::enable_shared_from_this<NopayEndTraceLedger> {
 public:
  static constexpr std::string_view kPreferenceKey = "nopay_end_trace_v1";
  // A stored entry longer than this is not read.
  static constexpr std::size_t kMaxStoredBytes = 4096;

  using PreferencesSource = std::function<toolkit::async::Future<std::shared_ptr<Preferences>>()>;

  // Empty source: Preferences::getInstance.
  explicit NopayEndTraceLedger(PreferencesSource preferences = {});

  toolkit::async::Future<bool> claim(std::int64_t trialId, NopayEndMark mark);

  const std::optional<std::int64_t>& trial() const { return _trial; }
  const std::vector<std::string>& marks() const { return _marks; }

 private:
  static toolkit::async::Task<bool> claimTask(std::shared_ptr<NopayEndTraceLedger> self, std::int64_t trialId,
                                              NopayEndMark mark);
  void adoptStored(const std::string& text);

  PreferencesSource _preferences;
  std::optional<std::int64_t> _trial;
  std::vector<std::string> _marks;
};

}  // namespace korvel::app

#pragma once

// NopayEndNotices: the test drive's end notices, one set per live engine. A notice's payload
// is "nopay_end:" followed by its kind; `kindOf` tells a test-drive payload from any other.
// `answered` records the user's answer to whether the test drive may send notices (the trial
// it was asked for, then the permission when accepted). This platform schedules no notices
// of its own and never asks the question itself.
//
//   NopayEndNotices notices;                                  // the local notifier and prefs
//   if (auto kind = NopayEndNotices::kindOf(payload)) NopayEndTap::tapped(*kind);
//   bool granted = co_await notices.answered(state, true);

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/features/nopay/notices/nopay_notice_port.h"
#include "app/features/nopay/state/machine/nopay_state.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class NopayEndNotices {
 public:
  static constexpr std::string_view kPrefix = "nopay_end:";
  static constexpr std::array<std::string_view, 5> kKinds = {"warn", "end_keep", "end_extend", "remind_2h",
                                                             "remind_1d"};

  NopayEndNotices();
  NopayEndNotices(std::shared_ptr<NopayNoticePort> port, std::shared_ptr<NopayAskedStore> asked);

  // The kind when the payload is "nopay_end:" followed by one of the kinds; else none.
  static std::optional<std::string> kindOf(std::string_view payload);
  // The payload of a notice of that kind.
  static std::string payloadOf(std::string_view kind);

  // Saves the state's trial id as the one asked for (a failure to save is ignored); when
  // accepted, asks for the permission. True only when it was granted; false on any failure.
  toolkit::async::Future<bool> answered(NopayState state, bool accepted);

  // The due time of a scheduled reminder of that kind: none, no reminder is scheduled here.
  std::optional<time::WallTime> dueOf(std::string_view kind) const;
  // Whether the notice question may be asked: never on this platform.
  bool mayAsk() const { return false; }

  // The notice the user opened last.
  void tapped(std::string_view kind) { _lastTapped = std::string(kind); }
  const std::optional<std::string>& lastTapped() const { return _lastTapped; }

 private:
  std::shared_ptr<NopayNoticePort> _port;
  std::shared_ptr<NopayAskedStore> _asked;
  std::optional<std::string> _lastTapped;
};

}  // namespace korvel::app

#pragma once

// NopayNoticeSchedule: the local notifications about the end of a running test drive. `plan`
// puts up the warning a minute before the end and, at the end, the notice offering to keep
// the route or, when an extension is on offer, to extend the test; planning again replaces
// what was planned, and a notice whose time has passed is left out. The timers run on the
// executor's clock and the notices go through the app's local notifier with the payload
// "nopay_end:<kind>".
//
//   NopayNoticeSchedule notices(uiExecutor);
//   notices.plan(endsAt, NopayNoticeTexts::of(texts, extendOffered));
//   notices.cancel();                                 // the test drive was closed

#include <optional>
#include <string>
#include <vector>

#include "lib/time/clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

struct NopayNoticeTexts {
  std::string title;
  std::string warn;
  std::string end;
  // The end notice's kind: "end_extend" when an extension is on offer, else "end_keep".
  std::string endKind = "end_keep";

  static NopayNoticeTexts of(const toolkit::l10n::Localizations& texts, bool extendOffered);
};

class NopayNoticeSchedule {
 public:
  static constexpr int kWarnId = 42101;
  static constexpr int kEndId = 42102;
  static constexpr auto kWarnLead = std::chrono::seconds(60);

  explicit NopayNoticeSchedule(toolkit::async::Executor& executor);
  NopayNoticeSchedule(const NopayNoticeSchedule&) = delete;
  NopayNoticeSchedule& operator=(const NopayNoticeSchedule&) = delete;

  void plan(time::WallTime endsAt, NopayNoticeTexts texts);
  void cancel();
  // The kinds still to come, soonest first.
  std::vector<std::string> planned() const;

 private:
  struct Planned {
    std::string kind;
    toolkit::async::Timer timer;
  };
  void add(std::string kind, int id, std::string title, std::string text, time::WallTime at);

  toolkit::async::Executor& _executor;
  std::vector<Planned> _planned;
};

}  // namespace korvel::app

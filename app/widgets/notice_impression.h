#pragma once

// Shown-notice reports: an error text or banner that a user really saw is reported once, as
// a notice with a reason, a severity and a presentation. The client's diagnostics install
// the reporter at start (NoticeReports::setReporter); without one, reports are dropped.
//
//   NoticeImpression::create({.reason = "kill_switch_blocked", .severity = "error",
//                             .presentation = "banner", .screen = "HomePage",
//                             .identity = "kill_switch", .child = banner})
//
// NoticeImpression reports after a frame in which its child is really visible (on the top
// route, painted, inside the view; see toolkit visibility_check.h) and its still-current
// test passes; a new identity, reason, severity or service id is a new notice and is
// reported again. While the test fails nothing is reported. It checks after each frame until
// it has reported, asking for no frames of its own.

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct NoticeReport {
  std::string reason;
  std::string severity;
  std::string presentation;
  std::optional<std::string> screen;
  std::string identity;
  // The service the notice is about, when it is about one.
  std::optional<std::string> serviceId;

  bool operator==(const NoticeReport&) const = default;
};

class NoticeReports {
 public:
  using Reporter = std::function<void(const NoticeReport& report)>;
  // Replaces the reporter (empty drops reports); answers the previous one.
  static Reporter setReporter(Reporter reporter);
  static void report(const NoticeReport& report);
};

struct NoticeImpressionProps {
  toolkit::ui::KeyRef key;
  std::string reason;
  std::string severity = "error";
  std::string presentation = "inline";
  std::optional<std::string> screen;
  // What makes this notice the same notice across rebuilds.
  std::string identity;
  std::optional<std::string> serviceId;
  // Reported only while this answers true; empty counts as true.
  std::function<bool()> isStillCurrent;
  toolkit::ui::WidgetPtr child;
};

class NoticeImpression final
    : public toolkit::ui::PropsWidget<NoticeImpression, toolkit::ui::StatefulWidget, NoticeImpressionProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app

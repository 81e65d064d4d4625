#pragma once

// Shown-notice reports: an error text or banner that a user really saw is reported once, as
// the user-action event "ui_notice_shown" (also while signed out) with the diagnostic
// context, "screen", "reason", "severity", "presentation", "ok" (severity "info"),
// "service_id", "attempt_id" and "fix_id".
//
//   NoticeImpression::create({.reason = "kill_switch_blocked", .severity = "error",
//                             .presentation = "banner", .screen = "HomePage",
//                             .identity = "kill_switch", .child = banner})
//   ErrorNoticeText::create({.text = error, .style = style, .origin = NoticeOrigin::capture()})
//
// NoticeImpression checks after a drawn frame (when inserted, reconfigured, or its enclosing
// scroll view moved) and keeps checking after every frame until its child is really visible:
// on the top route, animations on, laid out with a size, painted by every ancestor, inside
// every clip and overlapping the window. Then, while its live test (isStillCurrent) passes,
// it reports once and calls onShown. A new identity, reason, severity, service id, attempt
// id or fix id is a new notice and is reported again. It asks for no frames of its own.
// Without a screen, the nearest enclosing view whose type name ends in "Page" or "Screen"
// names it ("unknown" when none does).
//
// NoticeReports::setReporter installs an observer of the reports (tests); the event is sent
// whether or not one is installed.

#include <functional>
#include <optional>
#include <string>

#include "app/services/notifications/scope/notice_origin.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

struct NoticeReport {
  std::string reason;
  std::string severity;
  std::string presentation;
  std::optional<std::string> screen;
  std::string identity;
  // The service the notice is about, when it is about one.
  std::optional<std::string> serviceId;
  std::optional<std::string> attemptId;
  std::optional<std::string> fixId;

  bool operator==(const NoticeReport&) const = default;
};

class NoticeReports {
 public:
  using Reporter = std::function<void(const NoticeReport& report)>;
  // Replaces the observer (empty: none); answers the previous one.
  static Reporter setReporter(Reporter reporter);
  // Sends "ui_notice_shown" for the notice and shows it to the observer. Never fails.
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
  // Reported only while this answers true; empty counts as true. Asked before every check:
  // false stops checking until the next trigger.
  std::function<bool()> isStillCurrent;
  toolkit::ui::WidgetPtr child;
  // The connect or checkout attempt the notice belongs to (replaces the context's).
  std::optional<std::string> attemptId;
  // The trouble-shooter fix the notice belongs to.
  std::optional<std::string> fixId;
  // Called once, after the notice was reported.
  std::function<void()> onShown;
};

class NoticeImpression final
    : public toolkit::ui::PropsWidget<NoticeImpression, toolkit::ui::StatefulWidget, NoticeImpressionProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// An error text that reports itself once seen: reason "visible_error_text", severity
// "error", presentation "inline", the notice's identity the text with the origin's account
// revision and owner. Reported only while the origin is current and isCurrent (when given)
// holds; without an origin, or with noImpression, it is a plain text.
struct ErrorNoticeTextProps {
  toolkit::ui::KeyRef key;
  std::string text;
  std::optional<toolkit::ui::TextStyle> style;
  std::optional<toolkit::ui::TextAlign> textAlign;
  std::optional<toolkit::ui::TextOverflow> overflow;
  std::optional<int> maxLines;
  std::optional<bool> softWrap;
  std::optional<NoticeOrigin> origin;
  std::function<bool()> isCurrent;
  bool noImpression = false;
};

class ErrorNoticeText final
    : public toolkit::ui::PropsWidget<ErrorNoticeText, toolkit::ui::StatelessWidget, ErrorNoticeTextProps> {
 public:
  static constexpr const char* kReason = "visible_error_text";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app

#pragma once

// PastDuePaymentSheet: the bottom sheet of the past-due prompt. It tells the user that the
// recurring payment of a service failed, shows the service with its price and until when it
// still works, and offers the remedies that apply: confirming the payment again at the
// gateway (onRebind), paying the renewal once (onPayOnce), and later. It holds no state; the
// actions it is given close it with the user's choice.
//
//   PastDuePaymentSheet::create({.place = label, .ipv4 = "203.0.113.4", .subscriptionId = 7,
//                                .accessUntil = until, .totalLine = line, .others = 1,
//                                .onRebind = rebind, .onPayOnce = once, .onLater = later, .onClose = close})
//
// Controls: "pastdue-close", "pastdue-rebind", "pastdue-pay-once", "pastdue-later"; texts
// "pastdue-place", "pastdue-until", "pastdue-others", "pastdue-rebind-note",
// "pastdue-pay-once-note"; the frame "pastdue-sheet" and its scroll view "pastdue-scroll".

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/models/service_location_label.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PastDuePaymentSheetProps {
  toolkit::ui::KeyRef key;
  // The service's place: its name, detail and flag.
  ServiceLocationLabel place;
  // Empty when the service has none.
  std::string ipv4;
  std::int64_t subscriptionId = 0;
  std::optional<time::MicroTime> accessUntil;
  // The translated price line of the subscription.
  std::string totalLine;
  // How many further past-due services there are.
  int others = 0;
  bool chargeNow = false;
  std::optional<time::MicroTime> chargeAt;
  // Present only when the subscription can be rebound / its renewal paid once.
  std::function<void()> onRebind;
  std::function<void()> onPayOnce;
  std::function<void()> onLater;
  std::function<void()> onClose;
};

class PastDuePaymentSheet final
    : public toolkit::ui::PropsWidget<PastDuePaymentSheet, toolkit::ui::StatelessWidget, PastDuePaymentSheetProps> {
 public:
  static constexpr double kMaxWidth = 520;
  static constexpr const char* kSheetKey = "pastdue-sheet";
  static constexpr const char* kScrollKey = "pastdue-scroll";
  static constexpr const char* kCloseKey = "pastdue-close";
  static constexpr const char* kPlaceKey = "pastdue-place";
  static constexpr const char* kLineKey = "pastdue-line";
  static constexpr const char* kUntilKey = "pastdue-until";
  static constexpr const char* kOthersKey = "pastdue-others";
  static constexpr const char* kRebindKey = "pastdue-rebind";
  static constexpr const char* kRebindNoteKey = "pastdue-rebind-note";
  static constexpr const char* kPayOnceKey = "pastdue-pay-once";
  static constexpr const char* kPayOnceNoteKey = "pastdue-pay-once-note";
  static constexpr const char* kLaterKey = "pastdue-later";
  static constexpr const char* kLeadKey = "pastdue-lead";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;

  // The card's second line: the IPv4 address when there is one, "#" and the subscription
  // id, and the total line, joined with " · ".
  static std::string detailLine(const std::string& ipv4, std::int64_t subscriptionId, const std::string& totalLine);
  // The lead's text key for the actions present.
  static const char* leadKey(bool canRebind, bool canPayOnce);
};

}  // namespace korvel::app

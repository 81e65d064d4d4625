#pragma once

// ZelActionCard: one action the assistant proposed, as a full-width card below its message:
// the title in bold, the description, the detail lines (ZelReviewDetails), a pay button when
// the action carries a payment link, and the status area: a notice to check the status when
// confirming failed, the main button (and "zel_cancel" when it needs confirmation) while it
// is pending, "retry" (and the help request) for a failed device action, else its status.
//
//   ZelActionCard::create({.action = action, .controller = &zel, .noticeIds = &noticeIds,
//                          .onOpenScreen = open, .onCheckout = checkout, .onPay = pay,
//                          .onHelpWithConnection = help, .paying = _paying})
//
// The card shows the controller's newest form of the action (ZelController::shownAction)
// and rebuilds when the controller notifies. The main button (and "retry"):
//   - "app_vpn_connect", "app_vpn_disconnect": runZelVpnAction; "app_set_protocol":
//     runZelProtocolAction (ZelController::actLocal with the device performs); on success
//     onDeviceDone (the panel steps aside in a narrow window);
//   - "app_open_screen": onOpenScreen with the action (the panel's navigation opens the screen);
//   - an order ("order_" kinds): onCheckout with the action (the panel's checkout flow
//     resolves the checkout, confirms it or takes the store path);
//   - every other action: ZelController::act, and for a confirmed "service_" action a
//     refresh of the active services, so the home screen shows the change. A confirmed
//     order's payment link then shows the pay button.
// "zel_cancel" calls ZelController::act with cancel. Every button is disabled while the
// controller is busy; the pay button while `paying`, the help button while
// `checkingConnection`.

#include <functional>
#include <optional>
#include <string>

#include "app/features/assistant/cards/zel_notice_ids.h"
#include "app/features/assistant/zel_controller.h"
#include "lib/json/json.h"
#include "lib/text/url.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct ZelActionCardProps {
  toolkit::ui::KeyRef key;
  // The action as its message carries it.
  ZelActionPtr action;
  // Outlives the card (the process's conversation).
  ZelController* controller = nullptr;
  // The panel's identities of the uncertain-action notices (cleared on account change).
  ZelNoticeIds* noticeIds = nullptr;
  // An "app_open_screen" action's main button.
  std::function<void(ZelActionPtr action)> onOpenScreen;
  // An order's main button.
  std::function<void(ZelActionPtr action)> onCheckout;
  // The pay button, with the action's payment link.
  std::function<void(text::Url paymentUrl)> onPay;
  // "zel_prompt_help" of a failed connect or protocol switch.
  std::function<void()> onHelpWithConnection;
  // A device action reached its state.
  std::function<void()> onDeviceDone;
  // A payment window is open.
  bool paying = false;
  // The help request about the connection is being prepared.
  bool checkingConnection = false;
};

class ZelActionCard final
    : public toolkit::ui::PropsWidget<ZelActionCard, toolkit::ui::StatefulWidget, ZelActionCardProps> {
 public:
  // Keys of the card's parts, each followed by "_" and the action id ("zel_card_main_a1").
  static constexpr const char* kCardKey = "zel_card";
  static constexpr const char* kMainKey = "zel_card_main";
  static constexpr const char* kCancelKey = "zel_card_cancel";
  static constexpr const char* kPayKey = "zel_card_pay";
  static constexpr const char* kRetryKey = "zel_card_retry";
  static constexpr const char* kHelpKey = "zel_card_help";
  static constexpr const char* kStatusKey = "zel_card_status";
  static constexpr const char* kCheckStatusKey = "zel_card_check_status";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app

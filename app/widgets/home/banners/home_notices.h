#pragma once

// The small notices around the home screen:
//   HomeErrorNotice: the home error text in red (at most 6 lines) with a close button (key
//     "home-error-dismiss", at least 48 by 48) and, for a refused VPN permission, the
//     permission actions below it;
//   VpnPermissionActions: "Allow VPN" (key "home-vpn-perm-retry") runs the retry, "Open
//     settings" (key "home-vpn-perm-settings") opens the system's VPN settings;
//   UnusedSlotBanner: the recurring subscription page's card for slots not used yet
//     (nothing below 1).
//
//   HomeErrorNotice::create({.text = error, .onDismiss = clear, .permissionDenied = denied,
//                            .onRetry = connect})

#include <functional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct VpnPermissionActionsProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onRetry;
};

class VpnPermissionActions final
    : public toolkit::ui::PropsWidget<VpnPermissionActions, toolkit::ui::StatelessWidget, VpnPermissionActionsProps> {
 public:
  static constexpr const char* kRetryKey = "home-vpn-perm-retry";
  static constexpr const char* kSettingsKey = "home-vpn-perm-settings";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct HomeErrorNoticeProps {
  toolkit::ui::KeyRef key;
  std::string text;
  std::function<void()> onDismiss;
  bool permissionDenied = false;
  std::function<void()> onRetry;
};

class HomeErrorNotice final
    : public toolkit::ui::PropsWidget<HomeErrorNotice, toolkit::ui::StatelessWidget, HomeErrorNoticeProps> {
 public:
  static constexpr const char* kDismissKey = "home-error-dismiss";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct UnusedSlotBannerProps {
  toolkit::ui::KeyRef key;
  int unusedSlots = 0;
  std::function<void()> onActivate;
};

class UnusedSlotBanner final
    : public toolkit::ui::PropsWidget<UnusedSlotBanner, toolkit::ui::StatelessWidget, UnusedSlotBannerProps> {
 public:
  static constexpr const char* kKey = "unused-slot-banner";
  static constexpr const char* kActivateKey = "unused-slot-banner-activate";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app

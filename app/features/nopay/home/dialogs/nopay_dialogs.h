#pragma once

// NopayDialogs: the test drive's alert dialogs: the system-extension issue, the VPN
// permission, and the confirmations to stop the VPN or the route pick. Each records its
// events through the engine's UI recorder and answers a bool; a dialog closed without a
// button (a tap outside it, Escape) answers false.
//
//   if (co_await NopayDialogs::permission(context, events)) ... start the same attempt again
//   if (co_await NopayDialogs::stopVpn(context, events)) ... turn the tunnel off

#include <string>

#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "app/features/nopay/models/enums/nopay_ui_words.h"
#include "app/features/nopay/ui/events/nopay_ui_events.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

class NopayDialogs {
 public:
  // Followed by the issue's wire text ("nopay-sysext-sysext_approval").
  static constexpr const char* kSysextKeyPrefix = "nopay-sysext-";
  static constexpr const char* kSysextOpenSettingsKey = "nopay-sysext-open-settings";
  static constexpr const char* kSysextRetryKey = "nopay-sysext-retry";
  static constexpr const char* kSysextOpenApplicationsKey = "nopay-sysext-open-applications";
  static constexpr const char* kSysextOkKey = "nopay-sysext-ok";
  static constexpr const char* kPermissionKey = "nopay-permission-dialog";
  static constexpr const char* kPermOpenSettingsKey = "nopay-perm-open-settings";
  static constexpr const char* kPermCloseKey = "nopay-perm-close";
  static constexpr const char* kPermRetryKey = "nopay-perm-retry";
  static constexpr const char* kStopVpnKey = "nopay-stop-vpn";
  static constexpr const char* kStopVpnConfirmKey = "nopay-stop-vpn-confirm";
  static constexpr const char* kStopPickKey = "nopay-stop-pick";
  static constexpr const char* kStopPickConfirmKey = "nopay-stop-pick-confirm";
  static constexpr const char* kCancelKey = "nopay-dialog-cancel";

  // True when the user asked to try again (only the approval issue offers it).
  static toolkit::async::Future<bool> sysext(toolkit::ui::BuildContext& context, NopayUiEvents events,
                                             NopaySysextIssue issue);
  // True when the user asked to try again.
  static toolkit::async::Future<bool> permission(toolkit::ui::BuildContext& context, NopayUiEvents events);
  // True when the user confirmed.
  static toolkit::async::Future<bool> stopVpn(toolkit::ui::BuildContext& context, NopayUiEvents events);
  static toolkit::async::Future<bool> stopPick(toolkit::ui::BuildContext& context, NopayUiEvents events);

 private:
  struct Confirm {
    std::string dialogKey;
    std::string title;
    std::string text;
    std::string confirmLabel;
    std::string confirmKey;
    NpSheet sheet;
  };
  static toolkit::async::Future<bool> _confirm(toolkit::ui::BuildContext& context, NopayUiEvents events,
                                               Confirm confirm);
};

}  // namespace korvel::app

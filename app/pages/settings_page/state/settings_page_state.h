#pragma once

// SettingsPageState: the settings page's state. Its members are grouped by concern, each
// defined in the folder of that concern:
//   - lifecycle, listeners and account changes: state/settings_page_state.cpp;
//   - the account block and its request: account/settings_account_block.cpp;
//   - the loaders of the pills and switches: loaders/;
//   - the sign-out: sign_out/settings_sign_out.cpp;
//   - the command-line control switch: cli_control/settings_cli_control.cpp;
//   - the pages and sheets it opens: openers/settings_openers.cpp;
//   - what it draws: view/.
//
// Everything runs on the app's event loop. Every continuation after a wait first checks that
// the page is still shown (`mounted()`); the gift and e-mail change loads carry generation
// counters, and results for an earlier account revision are dropped.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/models/account_info.h"
#include "app/pages/settings_page/settings_page.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/email_change/email_change_records.h"
#include "app/widgets/settings/battery_saver/battery_saver.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app::detail {

using AccountInfoOutcome = DataOrFailure<AccountInfo>;

class SettingsPageState final : public toolkit::ui::State<SettingsPage> {
 public:
  using Self = std::shared_ptr<SettingsPageState>;

  SettingsPageState();
  ~SettingsPageState() override;

  void initState() override;
  void dispose() override;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;

  Self self() { return std::static_pointer_cast<SettingsPageState>(shared_from_this()); }
  // Redraws while the page is shown; a change made after it went is kept without a redraw.
  void update(const std::function<void()>& change);
  // The key translated in the page's language (the key itself once the page is gone).
  std::string _text(std::string_view key) const;

  // ---- page state
  // One red line under the account block.
  std::optional<std::string> _errorText;
  // Shown off while none (not read yet).
  std::optional<bool> _adBlockDnsEnabled;
  std::optional<bool> _cliControlEnabled;
  bool _notificationsEnabled = true;
  // "auto", "d1" or "d2".
  std::string _draxoDiagnosticMode = "auto";
  // The battery saver's entry and sheet; its notifier goes with the page.
  std::unique_ptr<BatterySaverController> _batterySaver;
  bool _canBuyGifts = false;
  std::optional<EmailChangeState> _emailChange;
  bool _emailChangeUnsupported = false;
  bool _typoOfferReported = false;
  int _emailChangeLoads = 0;
  int _giftAccessLoads = 0;
  // The account block's request, for the revision it was started for, and its outcome once
  // it delivered. `_accountInfoRequests` tells a request from the one before it.
  std::optional<toolkit::async::Future<AccountInfoOutcome>> _accountInfoRequest;
  std::optional<int> _accountInfoRevision;
  std::optional<AccountInfoOutcome> _accountInfoOutcome;
  std::uint64_t _accountInfoRequests = 0;

  // ---- lifecycle (state/settings_page_state.cpp)
  void _onAccountChanged();
  void _onBusinessChanged();
  void _onNotificationsChanged();

  // ---- account block (account/settings_account_block.cpp)
  // The request the block shows: the current one while it is for the current account
  // revision, else a new one.
  toolkit::async::Future<AccountInfoOutcome> _accountInfo();
  // The outcome of a delivered request for `revision`; data also goes to the process-wide
  // cache while that revision is current.
  void _takeAccountInfo(const toolkit::async::Future<AccountInfoOutcome>& done, int revision);
  // Drops the request and redraws, so that a new one starts.
  void _reloadAccountInfo();
  toolkit::ui::WidgetPtr _accountBlock(toolkit::ui::BuildContext& context);
  // Whether the card offers the e-mail change and the accounts actions.
  bool _emailChangeAvailable() const;
  bool _accountsAvailable() const;
  // The e-mail change's source: "typo_banner" while a typo fix is offered, else "profile".
  std::string _emailChangeSource() const;

  // ---- loaders (loaders/)
  static toolkit::async::Task<> _loadGiftAccess(Self self);
  static toolkit::async::Task<> _loadEmailChange(Self self);
  static toolkit::async::Task<> _loadNotificationsState(Self self);
  static toolkit::async::Task<> _loadDraxoDiagnosticMode(Self self);
  static toolkit::async::Task<> _loadWindowsCliControl(Self self);
  static toolkit::async::Task<> _loadAdBlockDns(Self self);
  static toolkit::async::Task<> _onAdBlockDnsChanged(Self self, bool value);

  // ---- sign-out (sign_out/settings_sign_out.cpp)
  static toolkit::async::Task<> _logout(Self self);

  // ---- command-line control (cli_control/settings_cli_control.cpp)
  static toolkit::async::Task<> _onWindowsCliControlChanged(Self self, bool value);

  // ---- openers (openers/settings_openers.cpp)
  static toolkit::async::Task<> _openGifts(Self self, std::string place);
  static toolkit::async::Task<> _openEmailChange(Self self, std::string source);
  static toolkit::async::Task<> _openLogin(Self self);
  static toolkit::async::Task<> _openNotifications(Self self);
  static toolkit::async::Task<> _openDeleteAccount(Self self);
  static toolkit::async::Task<> _showDraxoDiagnostics(Self self);
  void _openAccounts();
  // Pushes a page under its route name; nothing is awaited.
  void _open(const char* routeName, toolkit::ui::WidgetPtr page);

  // ---- what it draws (view/)
  toolkit::ui::WidgetPtr _shortcuts(toolkit::ui::BuildContext& context);
  toolkit::ui::WidgetPtr _appGroup(toolkit::ui::BuildContext& context);
  toolkit::ui::WidgetPtr _vpnGroup(toolkit::ui::BuildContext& context);
  toolkit::ui::WidgetPtr _helpGroup(toolkit::ui::BuildContext& context);

 private:
  toolkit::async::ListenerHandle _businessListener;
  toolkit::async::ListenerHandle _outsideClientListener;
  toolkit::async::ListenerHandle _accountListener;
  toolkit::async::ListenerHandle _notificationsListener;
};

}  // namespace korvel::app::detail

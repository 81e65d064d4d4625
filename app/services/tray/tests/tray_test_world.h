#pragma once

// A tray world on virtual time: the sim tray, the sim window, scripted tunnel answers,
// recorded notifications and exit steps, and English texts of the tray's keys.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/preferences/memory_preferences_storage.h"
#include "app/services/tray/desktop_tray.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/plugins/tray/sim_tray_icon.h"
#include "platform/plugins/window_manager/sim_window_manager.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/l10n/translations.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app::testing {

inline std::shared_ptr<const toolkit::l10n::Localizations> trayTexts() {
  const auto en = toolkit::l10n::Translations::parse(R"({
    "tray_state_unknown": "Status unknown", "tray_state_connected": "Connected",
    "tray_state_connecting": "Connecting…", "tray_state_disconnected": "Disconnected",
    "tray_state_blocked": "Blocked by kill switch", "tray_state_error": "Connection error",
    "tray_connect": "Connect", "tray_disconnect": "Disconnect", "tray_cancel": "Cancel",
    "tray_retry": "Retry", "tray_login": "Sign in", "tray_choose": "Choose location…",
    "tray_open": "Open KorvelVPN", "tray_settings": "Settings…", "tray_inbox": "Inbox",
    "tray_help": "Help", "tray_quit": "Quit", "tray_disconnect_quit": "Disconnect and quit",
    "update_menu_check": "Check for updates", "tray_operation_failed": "Tray operation failed",
    "tray_exit_title": "Quit KorvelVPN?", "tray_exit_body": "The VPN may still be on.",
    "tray_keep": "Keep in tray"})");
  return std::make_shared<const toolkit::l10n::Localizations>(toolkit::l10n::Locale("en"), en,
                                                               toolkit::l10n::Locale("en"), en);
}

class StatusReadFailure : public toolkit::async::AppException {
 public:
  StatusReadFailure() : AppException("StatusReadFailure", "no answer") {}
};

// Only mounted() is asked of the home screen's context here.
class FakeContext final : public toolkit::ui::BuildContext {
 public:
  bool isMounted = true;
  const toolkit::ui::WidgetPtr& widget() const override { return _widget; }
  bool mounted() const override { return isMounted; }
  toolkit::ui::BuildOwner* owner() const override { return nullptr; }
  toolkit::ui::Element& element() override { throw std::logic_error("no element"); }
  const toolkit::ui::Element& element() const override { throw std::logic_error("no element"); }
  toolkit::ui::RenderObject* findRenderObject() const override { return nullptr; }
  void visitAncestorElements(const std::function<bool(toolkit::ui::Element&)>&) const override {}
  void visitChildElements(const std::function<void(toolkit::ui::Element&)>&) const override {}
  const toolkit::ui::Widget* dependOnInheritedOfType(const std::type_info&) override { return nullptr; }
  const toolkit::ui::Widget* inheritedOfType(const std::type_info&) const override { return nullptr; }

 private:
  toolkit::ui::WidgetPtr _widget;
};

class TrayTest : public AppLoopTest {
 protected:
  struct Alert {
    std::string title;
    std::string text;
    int id;
    friend bool operator==(const Alert&, const Alert&) = default;
  };

  TrayTest() { Preferences::setStorage(storage); }
  ~TrayTest() override {
    if (tray) tray->dispose();
    DesktopTray::quitDisconnect = &DesktopTray::_defaultQuitDisconnect;
  }

  DesktopTrayServices scripted() {
    DesktopTrayServices s;
    s.status = [this]() -> toolkit::async::Future<ConnectionStatus> {
      ++statusReads;
      if (failStatus > 0) {
        --failStatus;
        return toolkit::async::makeFailedFuture<ConnectionStatus>(std::make_exception_ptr(StatusReadFailure()));
      }
      return toolkit::async::makeReadyFuture(status);
    };
    s.killSwitchBlocked = [this] { return toolkit::async::makeReadyFuture(killSwitch); };
    s.selectedProtocolName = [] { return std::string("WireGuard"); };
    s.desiredTunnel = [this] { return desired; };
    s.notificationSettings = [this] { return toolkit::async::makeReadyFuture(switches); };
    s.showNotification = [this](std::string title, std::string text, int id) {
      alerts.push_back({title, text, id});
      return toolkit::async::makeReadyFuture();
    };
    s.inboxUnread = [this] { return unread; };
    s.updateChecksSupported = [this] { return toolkit::async::makeReadyFuture(updatesSupported); };
    s.startManualUpdateCheck = [this] { ++updateChecks; };
    s.recordAction = [this](std::string name, std::map<std::string, std::string> props) {
      actions.push_back(name + ":" + props["surface"]);
    };
    s.autostartEnabled = [this] { return toolkit::async::makeReadyFuture(autostartOn); };
    s.applyAutostart = [this](bool on) -> toolkit::async::Future<void> {
      autostartCalls.push_back(on);
      if (failAutostart) {
        return toolkit::async::makeFailedFuture<void>(std::make_exception_ptr(StatusReadFailure()));
      }
      autostartOn = on;
      return toolkit::async::makeReadyFuture();
    };
    s.handOverDiagnostics = [this] {
      exitSteps.push_back("diagnostics");
      return toolkit::async::makeReadyFuture();
    };
    s.flushPreferences = [this] {
      exitSteps.push_back("preferences");
      return toolkit::async::makeReadyFuture();
    };
    s.askQuit = [this](toolkit::ui::BuildContext&, TrayQuitDialog dialog) {
      dialogs.push_back(dialog);
      toolkit::async::Completer<std::optional<bool>> answer(executor);
      pendingAnswer = answer;
      return answer.future();
    };
    s.nopayLines = [this] { return nopay; };
    return s;
  }

  std::shared_ptr<DesktopTray> makeTray() {
    tray = std::make_shared<DesktopTray>(DesktopTrayContext{
        .executor = &executor, .tray = icon, .windows = window, .assetsPath = "/app/assets", .services = scripted()});
    tray->setLocalizations(trayTexts());
    return tray;
  }

  // A tray that has run its initialisation and first poll.
  std::shared_ptr<DesktopTray> startTray(std::vector<std::string> arguments = {}) {
    makeTray();
    settle(tray->initialize(std::move(arguments)));
    executor.runUntilIdle();
    return tray;
  }

  void bindHome() {
    tray->bind(
        [this](std::string key) {
          handled.push_back(key);
          return toolkit::async::makeReadyFuture();
        },
        [this]() -> toolkit::ui::BuildContext* { return homeMounted ? &home : nullptr; });
    executor.runUntilIdle();
  }

  void poll() { settle(tray->pollNow()); }

  const plugins::TrayMenuItem& item(const std::string& key) {
    const plugins::TrayMenuItem* found = nullptr;
    for (const auto& i : icon->menu()) {
      if (i.key == key) found = &i;
    }
    if (found == nullptr) throw std::runtime_error("no menu item " + key);
    return *found;
  }
  std::vector<std::string> labels() {
    std::vector<std::string> out;
    for (const auto& i : icon->menu()) out.push_back(i.separator ? "---" : i.label);
    return out;
  }

  std::shared_ptr<MemoryPreferencesStorage> storage = std::make_shared<MemoryPreferencesStorage>();
  std::shared_ptr<plugins::SimTrayIcon> icon = std::make_shared<plugins::SimTrayIcon>(executor);
  std::shared_ptr<plugins::SimWindowManager> window = std::make_shared<plugins::SimWindowManager>(executor);
  std::shared_ptr<DesktopTray> tray;

  ConnectionStatus status = ConnectionStatus::disconnected;
  int failStatus = 0;
  int statusReads = 0;
  bool killSwitch = false;
  bool desired = false;
  NotificationSettings switches;
  std::vector<Alert> alerts;
  int unread = 0;
  bool updatesSupported = false;
  int updateChecks = 0;
  std::vector<std::string> actions;
  bool autostartOn = false;
  bool failAutostart = false;
  std::vector<bool> autostartCalls;
  std::vector<std::string> exitSteps;
  std::vector<TrayQuitDialog> dialogs;
  std::optional<toolkit::async::Completer<std::optional<bool>>> pendingAnswer;
  std::optional<NopayTrayLines> nopay;
  std::vector<std::string> handled;
  FakeContext home;
  bool homeMounted = true;
};

}  // namespace korvel::app::testing

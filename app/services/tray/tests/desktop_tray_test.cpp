#include "app/services/tray/desktop_tray.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/services/api/my_api.h"
#include "app/services/notifications/notifier/local_notifier.h"
#include "app/services/notifications/settings/notification_settings_store.h"
#include "app/utils/testing/access_token_of.h"
#include "app/services/tray/tests/tray_test_world.h"
#include "platform/plugins/local_notifications/sim_local_notifications.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using plugins::SimWindowState;
using testing::TrayTest;

// ---- start ----

TEST_F(TrayTest, StartShowsTheWindowCreatesTheIconAndReadsTheTunnel) {
  status = ConnectionStatus::connected;
  startTray();
  EXPECT_TRUE(tray->initialised());
  EXPECT_TRUE(tray->iconVisible());
  EXPECT_TRUE(window->state().visible);
  EXPECT_TRUE(window->state().preventClose);
  EXPECT_EQ(tray->state(), "connected");
  EXPECT_EQ(icon->iconPath(), "/app/assets/tray/connected.png");
  EXPECT_EQ(icon->toolTip(), "KorvelVPN \u00B7 Connected");
  EXPECT_TRUE(alerts.empty()) << "the first reading raises no alert";
}

TEST_F(TrayTest, LoginStartStaysHiddenOnlyWithStartHiddenAndAVisibleIcon) {
  struct Case {
    bool loginArgument;
    bool startHidden;
    bool shellShowsIcons;
    bool windowVisible;
  };
  for (const Case c : {Case{true, true, true, false}, Case{false, true, true, true}, Case{true, false, true, true},
                       Case{true, true, false, true}}) {
    SCOPED_TRACE(::testing::Message() << c.loginArgument << c.startHidden << c.shellShowsIcons);
    icon = std::make_shared<plugins::SimTrayIcon>(executor);
    window = std::make_shared<plugins::SimWindowManager>(executor);
    icon->setShellShowsIcons(c.shellShowsIcons);
    autostartOn = true;
    auto prefs = await(Preferences::getInstance());
    await(prefs->setString("desktop.tray.v1", R"({"autostart": true, "startHidden": )" +
                                                  std::string(c.startHidden ? "true" : "false") + "}"));
    if (tray) tray->dispose();
    startTray(c.loginArgument ? std::vector<std::string>{"--korvel-login"} : std::vector<std::string>{});
    EXPECT_EQ(window->state().visible, c.windowVisible);
  }
}

TEST_F(TrayTest, AutostartIsReadFromTheSystemNotFromTheStoredSettings) {
  auto prefs = await(Preferences::getInstance());
  await(prefs->setString("desktop.tray.v1", R"({"autostart": true, "startHidden": true})"));
  autostartOn = false;
  startTray();
  EXPECT_FALSE(tray->settings().autostart());
  EXPECT_FALSE(tray->settings().startHidden());
}

// ---- menu ----

TEST_F(TrayTest, MainActionFollowsStateSignInAndTheHomeScreen) {
  struct Case {
    const char* name;
    ConnectionStatus status;
    bool signedIn;
    bool actionEnabled;
    bool errorShown;
    bool bound;
    const char* key;
    const char* label;
    bool enabled;
    const char* quitLabel;
  };
  const Case cases[] = {
      {"connected", ConnectionStatus::connected, true, false, false, true, "vpn_disconnect", "Disconnect", true,
       "Disconnect and quit"},
      {"connecting", ConnectionStatus::connecting, true, false, false, true, "vpn_cancel", "Cancel", true,
       "Disconnect and quit"},
      {"stopping", ConnectionStatus::disconnecting, true, false, false, true, "vpn_cancel", "Cancel", true,
       "Disconnect and quit"},
      {"error", ConnectionStatus::disconnected, true, true, true, true, "vpn_connect", "Retry", true,
       "Disconnect and quit"},
      {"down, button off", ConnectionStatus::disconnected, true, false, false, true, "vpn_connect", "Connect", false,
       "Quit"},
      {"down, button on", ConnectionStatus::disconnected, true, true, false, true, "vpn_connect", "Connect", true,
       "Quit"},
      {"unknown", ConnectionStatus::unknown, true, true, false, true, "vpn_connect", "Connect", false,
       "Disconnect and quit"},
      {"signed out", ConnectionStatus::disconnected, false, false, false, true, "vpn", "Sign in", true, "Quit"},
      {"no home screen", ConnectionStatus::connected, true, true, false, false, "vpn_disconnect", "Disconnect", false,
       "Disconnect and quit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (tray) tray->dispose();
    icon = std::make_shared<plugins::SimTrayIcon>(executor);
    status = c.status;
    startTray();
    if (c.bound) bindHome();
    tray->update({.actionEnabled = c.actionEnabled, .errorShown = c.errorShown, .signedIn = c.signedIn});
    poll();
    EXPECT_EQ(item(c.key).label, c.label);
    EXPECT_EQ(item(c.key).enabled, c.enabled);
    EXPECT_EQ(item("choose").enabled, c.signedIn && c.bound);
    EXPECT_EQ(item("quit").label, c.quitLabel);
  }
}

TEST_F(TrayTest, MenuLinesAndTooltipFollowTheState) {
  status = ConnectionStatus::connected;
  unread = 3;
  updatesSupported = true;
  startTray();
  bindHome();
  tray->update({.actionEnabled = true, .location = "Oslo, Norway", .protocol = "", .signedIn = true});
  poll();
  EXPECT_EQ(labels(), (std::vector<std::string>{"KorvelVPN", "Connected", "Oslo, Norway", "WireGuard", "---",
                                                "Disconnect", "Choose location…", "---", "Open KorvelVPN",
                                                "Settings…", "Inbox (3)", "Check for updates", "Help", "---",
                                                "Disconnect and quit"}));
  EXPECT_FALSE(icon->menu()[0].enabled);
  EXPECT_FALSE(icon->menu()[1].enabled);
  EXPECT_TRUE(icon->menu()[4].separator);

  status = ConnectionStatus::disconnected;
  unread = 0;
  poll();
  EXPECT_EQ(icon->toolTip(), "KorvelVPN \u00B7 Disconnected");
  EXPECT_EQ(item("inbox").label, "Inbox");
  EXPECT_EQ(icon->iconPath(), "/app/assets/tray/disconnected.png");
}

TEST_F(TrayTest, KillSwitchBlockShowsBlocked) {
  startTray();
  killSwitch = true;
  poll();
  EXPECT_EQ(tray->state(), "blocked");
  EXPECT_EQ(icon->iconPath(), "/app/assets/tray/blocked.png");
}

TEST_F(TrayTest, TestDriveLinesReplaceTheTraysOwn) {
  status = ConnectionStatus::connected;
  int turnedOff = 0;
  nopay = NopayTrayLines{.location = "Free · Oslo",
                         .statusLabel = "Free · 12 min left",
                         .turnOff = [&turnedOff] {
                           ++turnedOff;
                           return toolkit::async::makeReadyFuture();
                         }};
  startTray();
  bindHome();
  tray->update({.location = "Somewhere", .signedIn = true});
  executor.runUntilIdle();
  EXPECT_EQ(labels()[1], "Free · 12 min left");
  EXPECT_EQ(labels()[2], "Free · Oslo");
  EXPECT_EQ(labels()[3], "KorvelVPN DRAXO");
  EXPECT_EQ(icon->toolTip(), "KorvelVPN \u00B7 Free · 12 min left");
  ASSERT_TRUE(icon->clickMenuItem("vpn_disconnect"));
  executor.runUntilIdle();
  EXPECT_EQ(turnedOff, 1);
  EXPECT_TRUE(handled.empty()) << "the test drive's turn-off goes first";
}

TEST_F(TrayTest, AnUnchangedMenuIsNotSentAgainButARelabelRebuildsIt) {
  startTray();
  bindHome();
  const int sent = icon->setContextMenuCalls();
  poll();
  tray->update({});
  executor.runUntilIdle();
  EXPECT_EQ(icon->setContextMenuCalls(), sent);
  tray->relabel();
  executor.runUntilIdle();
  EXPECT_EQ(icon->setContextMenuCalls(), sent + 1);
}

// The sim tray whose menu calls answer only when the test lets them.
class SlowMenuTray final : public plugins::TrayIcon {
 public:
  SlowMenuTray(std::shared_ptr<plugins::SimTrayIcon> inner, toolkit::async::Executor& executor)
      : _inner(std::move(inner)), _executor(executor) {}
  toolkit::async::Future<void> setIcon(std::string p) override { return _inner->setIcon(std::move(p)); }
  toolkit::async::Future<void> setToolTip(std::string t) override { return _inner->setToolTip(std::move(t)); }
  toolkit::async::Future<void> setContextMenu(std::vector<plugins::TrayMenuItem> menu) override {
    if (!slow) return _inner->setContextMenu(std::move(menu));
    _inner->setContextMenu(std::move(menu)).ignore();
    pending.emplace_back(_executor);
    return pending.back().future();
  }
  toolkit::async::Future<void> popUpContextMenu() override { return _inner->popUpContextMenu(); }
  toolkit::async::Future<std::optional<plugins::TrayIconBounds>> bounds() override { return _inner->bounds(); }
  toolkit::async::Future<void> destroy() override { return _inner->destroy(); }
  bool supported() const override { return true; }
  void setListener(Listener l) override { _inner->setListener(std::move(l)); }

  bool slow = false;
  std::vector<toolkit::async::Completer<void>> pending;

 private:
  std::shared_ptr<plugins::SimTrayIcon> _inner;
  toolkit::async::Executor& _executor;
};

TEST_F(TrayTest, RequestsDuringABuildCauseExactlyOneRebuild) {
  auto slowTray = std::make_shared<SlowMenuTray>(icon, executor);
  tray = std::make_shared<DesktopTray>(
      DesktopTrayContext{.executor = &executor, .tray = slowTray, .windows = window, .services = scripted()});
  tray->setLocalizations(testing::trayTexts());
  settle(tray->initialize({}));
  executor.runUntilIdle();
  const int sent = icon->setContextMenuCalls();
  slowTray->slow = true;
  tray->update({.location = "Oslo"});
  tray->update({.location = "Bergen"});
  tray->update({.location = "Tromsø"});
  executor.runUntilIdle();
  EXPECT_EQ(icon->setContextMenuCalls(), sent + 1) << "one build in flight";
  slowTray->pending.at(0).complete();
  executor.runUntilIdle();
  EXPECT_EQ(icon->setContextMenuCalls(), sent + 2) << "exactly one rebuild";
  slowTray->pending.at(1).complete();
  executor.runUntilIdle();
  EXPECT_EQ(icon->setContextMenuCalls(), sent + 2);
  EXPECT_EQ(labels()[2], "Tromsø");
}

TEST_F(TrayTest, InboxChangesRebuildTheMenu) {
  toolkit::async::ChangeNotifier inbox;
  makeTray();
  DesktopTrayServices s = scripted();
  s.inboxChanges = &inbox;
  tray->dispose();
  tray = std::make_shared<DesktopTray>(
      DesktopTrayContext{.executor = &executor, .tray = icon, .windows = window, .services = s});
  tray->setLocalizations(testing::trayTexts());
  settle(tray->initialize({}));
  executor.runUntilIdle();
  unread = 2;
  inbox.notifyListeners();
  executor.runUntilIdle();
  EXPECT_EQ(item("inbox").label, "Inbox (2)");
  tray->dispose();
  unread = 5;
  inbox.notifyListeners();  // no longer heard
  executor.runUntilIdle();
  EXPECT_EQ(item("inbox").label, "Inbox (2)");
}

TEST_F(TrayTest, FocusPutsTheWindowBackOnTheTaskbar) {
  startTray();
  window->userClose();
  executor.runUntilIdle();
  ASSERT_TRUE(window->state().skipTaskbar);
  settle(window->show());
  settle(window->focus());
  executor.runUntilIdle();
  EXPECT_FALSE(window->state().skipTaskbar);
}

TEST_F(TrayTest, MenuClicksGoByIdToTheHomeScreenAfterShowingTheWindow) {
  startTray();
  bindHome();
  tray->update({.actionEnabled = true, .signedIn = true});
  executor.runUntilIdle();
  settle(window->hide());
  for (const char* key : {"choose", "settings", "inbox", "help", "vpn_connect", "open"}) {
    ASSERT_TRUE(icon->clickMenuItem(key)) << key;
    executor.runUntilIdle();
  }
  EXPECT_EQ(handled, (std::vector<std::string>{"choose", "settings", "inbox", "help", "vpn_connect"}));
  EXPECT_TRUE(window->state().visible);

  icon->clickMenuItemId(99999);  // an id of no current item
  executor.runUntilIdle();
  EXPECT_EQ(handled.size(), 5u);
}

TEST_F(TrayTest, UpdateCheckFromTheMenuRecordsTheSurface) {
  updatesSupported = true;
  startTray();
  ASSERT_TRUE(icon->clickMenuItem("check_updates"));
  executor.runUntilIdle();
  EXPECT_EQ(actions, std::vector<std::string>{"update_menu_clicked:tray"});
  EXPECT_EQ(updateChecks, 1);
}

TEST_F(TrayTest, AFailedMenuActionSetsTheErrorText) {
  startTray();
  tray->bind([](std::string) { return toolkit::async::makeFailedFuture<void>(
                                   std::make_exception_ptr(testing::StatusReadFailure())); },
             [] { return nullptr; });
  executor.runUntilIdle();
  ASSERT_TRUE(icon->clickMenuItem("settings"));
  executor.runUntilIdle();
  EXPECT_EQ(tray->errorText(), "Tray operation failed");
}

TEST_F(TrayTest, IconClicksShowTheWindowAndPopUpTheMenu) {
  startTray();
  settle(window->hide());
  icon->click();
  executor.runUntilIdle();
  EXPECT_TRUE(window->state().visible);
  icon->click(/*rightButton=*/true);
  executor.runUntilIdle();
  EXPECT_EQ(icon->menuPopUps(), 1);
}

// ---- the grace period and alerts ----

class TrayAlertTest : public TrayTest {
 protected:
  void SetUp() override {
    desired = true;
    status = ConnectionStatus::connected;
    startTray();
    alerts.clear();
  }
  std::vector<std::string> statesOverPolls(std::vector<ConnectionStatus> readings, time::Duration gap = 5s) {
    std::vector<std::string> out;
    for (ConnectionStatus s : readings) {
      status = s;
      executor.advance(gap);  // the 5 s timer polls
      executor.runUntilIdle();
      out.push_back(tray->state());
    }
    return out;
  }
};

TEST_F(TrayAlertTest, ADropShowsConnectingForTwoPollsThenOneDropAlert) {
  const auto d = ConnectionStatus::disconnected;
  EXPECT_EQ(statesOverPolls({d, d, d, d}),
            (std::vector<std::string>{"connecting", "connecting", "disconnected", "disconnected"}));
  EXPECT_EQ(alerts, (std::vector<Alert>{{"KorvelVPN", "Disconnected", 92010}}));
}

TEST_F(TrayAlertTest, ASecondReadingEightSecondsLaterAlreadyShowsDisconnected) {
  const auto d = ConnectionStatus::disconnected;
  tray->dispose();  // no timer: readings are taken by hand
  startTray();
  alerts.clear();
  status = d;
  poll();
  EXPECT_EQ(tray->state(), "connecting");
  executor.advance(8s);
  tray->dispose();
  poll();
  EXPECT_EQ(tray->state(), "disconnected");
  EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(TrayAlertTest, BackWithinTheGraceRaisesNoAlert) {
  const auto d = ConnectionStatus::disconnected;
  EXPECT_EQ(statesOverPolls({d, ConnectionStatus::connected, ConnectionStatus::connected}),
            (std::vector<std::string>{"connecting", "connected", "connected"}));
  EXPECT_TRUE(alerts.empty());
}

TEST_F(TrayAlertTest, WithoutADesiredTunnelADropIsAtOnceDisconnected) {
  desired = false;
  EXPECT_EQ(statesOverPolls({ConnectionStatus::disconnected}), std::vector<std::string>{"disconnected"});
  EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(TrayAlertTest, AReconnectFromConnectedRaisesNoUpAlertButADropAlertWhenItFails) {
  tray->update({.recovering = true, .signedIn = true});
  EXPECT_EQ(statesOverPolls({ConnectionStatus::connecting, ConnectionStatus::connected}),
            (std::vector<std::string>{"connecting", "connected"}));
  EXPECT_TRUE(alerts.empty());

  tray->update({.recovering = false, .signedIn = true});
  tray->update({.recovering = true, .signedIn = true});
  EXPECT_EQ(statesOverPolls({ConnectionStatus::connecting}), std::vector<std::string>{"connecting"});
  tray->update({.recovering = false, .signedIn = true});
  desired = false;
  EXPECT_EQ(statesOverPolls({ConnectionStatus::disconnected}), std::vector<std::string>{"disconnected"});
  EXPECT_EQ(alerts, (std::vector<Alert>{{"KorvelVPN", "Disconnected", 92010}}));
}

TEST_F(TrayAlertTest, ComingUpFromDisconnectedRaisesTheConnectedAlert) {
  desired = false;
  statesOverPolls({ConnectionStatus::disconnected});
  alerts.clear();
  EXPECT_EQ(statesOverPolls({ConnectionStatus::connecting, ConnectionStatus::connected}),
            (std::vector<std::string>{"connecting", "connected"}));
  EXPECT_EQ(alerts, (std::vector<Alert>{{"KorvelVPN", "Connected", 92010}}));
}

TEST_F(TrayAlertTest, AlertsFollowTheNotificationSwitches) {
  desired = false;
  switches = switches.copyWith({.connection_alerts = false});
  statesOverPolls({ConnectionStatus::disconnected});
  switches = NotificationSettings().copyWith({.enabled = false});
  statesOverPolls({ConnectionStatus::connected});
  EXPECT_TRUE(alerts.empty());
}

TEST_F(TrayAlertTest, OneFailedPollKeepsTheStateTwoInARowShowUnknown) {
  failStatus = 1;
  EXPECT_EQ(statesOverPolls({ConnectionStatus::connected}), std::vector<std::string>{"connected"});
  EXPECT_EQ(tray->pollFailures(), 1);
  EXPECT_EQ(statesOverPolls({ConnectionStatus::connected}), std::vector<std::string>{"connected"});
  EXPECT_EQ(tray->pollFailures(), 0);
  failStatus = 2;
  EXPECT_EQ(statesOverPolls({ConnectionStatus::connected, ConnectionStatus::connected}),
            (std::vector<std::string>{"connected", "unknown"}));
  EXPECT_EQ(icon->iconPath(), "/app/assets/tray/unknown.png");
  const auto lines = logs.formatted();
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.find("[tray] status: StatusReadFailure") != std::string::npos; }),
            lines.end());
  EXPECT_EQ(statesOverPolls({ConnectionStatus::connected}), std::vector<std::string>{"connected"});
  EXPECT_TRUE(alerts.empty()) << "unknown to connected raises no alert";
}

TEST_F(TrayAlertTest, AStatusReadThatNeverAnswersTimesOutAfterFourSeconds) {
  tray->dispose();
  toolkit::async::Completer<ConnectionStatus> never(executor);
  DesktopTrayServices s = scripted();
  s.status = [never] { return never.future(); };
  tray = std::make_shared<DesktopTray>(
      DesktopTrayContext{.executor = &executor, .tray = icon, .windows = window, .services = s});
  settle(tray->initialize({}));  // its first poll now waits for the status
  executor.advance(3999ms);
  EXPECT_EQ(tray->pollFailures(), 0);
  executor.advance(1ms);
  executor.runUntilIdle();
  EXPECT_EQ(tray->pollFailures(), 1);
}

TEST_F(TrayAlertTest, HomeScreenStartShowsConnectingAtOnce) {
  desired = false;
  statesOverPolls({ConnectionStatus::disconnected});
  tray->update({.busy = true, .signedIn = true});
  EXPECT_EQ(tray->state(), "connecting");
  executor.runUntilIdle();
  EXPECT_EQ(icon->iconPath(), "/app/assets/tray/connecting.png");
}

// ---- the shell ----

TEST_F(TrayTest, AShellRestartBringsTheWindowBackAndTheIconAnew) {
  startTray();
  settle(window->hide());
  const int setIcons = icon->setIconCalls();
  icon->shellRestart();
  executor.advance(5s);
  executor.runUntilIdle();
  EXPECT_TRUE(window->state().visible) << "the app is never lost";
  executor.advance(5s);
  executor.runUntilIdle();
  EXPECT_TRUE(tray->iconVisible());
  EXPECT_GT(icon->setIconCalls(), setIcons);
}

// ---- close, minimise, focus ----

TEST_F(TrayTest, CloseHidesToTheTrayWhenCloseAndIconAreOn) {
  startTray();
  window->userClose();
  executor.runUntilIdle();
  EXPECT_FALSE(window->state().visible);
  EXPECT_TRUE(window->state().skipTaskbar);
  EXPECT_FALSE(window->state().destroyed);

  window->focus();
  settle(tray->show());
  EXPECT_TRUE(window->state().visible);
  EXPECT_FALSE(window->state().skipTaskbar);
}

TEST_F(TrayTest, CloseWithTheIconNotVisibleLeavesTheWindowShown) {
  icon->setShellShowsIcons(false);
  startTray();
  EXPECT_FALSE(tray->iconVisible());
  window->userClose();
  executor.runUntilIdle();
  EXPECT_TRUE(window->state().visible);
  EXPECT_FALSE(window->state().destroyed);
}

TEST_F(TrayTest, CloseWithCloseOffQuitsWhenDisconnected) {
  startTray();
  EXPECT_TRUE(await(tray->apply(tray->settings().copyWith({.close = false}))));
  window->userClose();
  executor.runUntilIdle();
  EXPECT_TRUE(window->state().destroyed);
  EXPECT_TRUE(tray->exiting());
  EXPECT_FALSE(icon->iconShown());
  EXPECT_EQ(exitSteps, (std::vector<std::string>{"diagnostics", "preferences"}));
  window->userClose();  // ignored once exiting
  executor.runUntilIdle();
  EXPECT_EQ(exitSteps.size(), 2u);
}

TEST_F(TrayTest, MinimiseHidesOnlyWithTheMinimizeSetting) {
  startTray();
  settle(window->minimize());
  executor.runUntilIdle();
  EXPECT_TRUE(window->state().visible);
  EXPECT_TRUE(await(tray->apply(tray->settings().copyWith({.minimize = true}))));
  settle(window->restore());
  settle(window->minimize());
  executor.runUntilIdle();
  EXPECT_FALSE(window->state().visible);
  EXPECT_TRUE(window->state().skipTaskbar);
}

// ---- quit ----

TEST_F(TrayTest, QuitWhileConnectedWithoutAHomeScreenOnlyShowsTheWindow) {
  status = ConnectionStatus::connected;
  startTray();
  settle(window->hide());
  settle(tray->quit());
  EXPECT_TRUE(window->state().visible);
  EXPECT_FALSE(window->state().destroyed);
  EXPECT_TRUE(dialogs.empty());
  EXPECT_FALSE(tray->quitting());
}

TEST_F(TrayTest, QuitDialogDismissKeepAndQuit) {
  status = ConnectionStatus::connected;
  startTray();
  bindHome();
  int disconnects = 0;
  DesktopTray::quitDisconnect = [&disconnects] {
    ++disconnects;
    return toolkit::async::makeReadyFuture();
  };

  auto dismissed = tray->quit();
  executor.runUntilIdle();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title, "Quit KorvelVPN?");
  EXPECT_EQ(dialogs[0].keepLabel, "Keep in tray");
  EXPECT_EQ(dialogs[0].quitLabel, "Disconnect and quit");
  settle(tray->quit());  // a second quit while the first asks returns at once
  EXPECT_EQ(dialogs.size(), 1u);
  pendingAnswer->complete(std::nullopt);
  settle(dismissed);
  EXPECT_TRUE(window->state().visible);
  EXPECT_FALSE(tray->quitting());

  auto kept = tray->quit();
  executor.runUntilIdle();
  pendingAnswer->complete(false);
  settle(kept);
  EXPECT_FALSE(window->state().visible) << "kept in the tray";
  EXPECT_FALSE(window->state().destroyed);
  EXPECT_EQ(disconnects, 0);

  auto quit = tray->quit();
  executor.runUntilIdle();
  pendingAnswer->complete(true);
  settle(quit);
  EXPECT_EQ(disconnects, 1);
  EXPECT_TRUE(window->state().destroyed);
  EXPECT_EQ(exitSteps, (std::vector<std::string>{"diagnostics", "preferences"}));
}

TEST_F(TrayTest, QuitGoesOnWhenTheDisconnectHangs) {
  status = ConnectionStatus::connected;
  startTray();
  bindHome();
  toolkit::async::Completer<void> never(executor);
  DesktopTray::quitDisconnect = [never] { return never.future(); };
  auto quit = tray->quit();
  executor.runUntilIdle();
  pendingAnswer->complete(true);
  executor.advance(9999ms);
  EXPECT_FALSE(quit.isReady());
  executor.advance(1ms);
  executor.runUntilIdle();
  EXPECT_TRUE(quit.isReady());
  EXPECT_TRUE(window->state().destroyed);
}

TEST_F(TrayTest, TheExitStepsAreBoundedToTwoSecondsEach) {
  startTray();
  toolkit::async::Completer<void> never(executor);
  tray->dispose();
  DesktopTrayServices s = scripted();
  s.handOverDiagnostics = [never] { return never.future(); };
  s.flushPreferences = [never] { return never.future(); };
  tray = std::make_shared<DesktopTray>(
      DesktopTrayContext{.executor = &executor, .tray = icon, .windows = window, .services = s});
  settle(tray->initialize({}));
  auto quit = tray->quit();
  executor.advance(3999ms);
  EXPECT_FALSE(window->state().destroyed);
  executor.advance(1ms);
  executor.runUntilIdle();
  EXPECT_TRUE(quit.isReady());
  EXPECT_TRUE(window->state().destroyed);
}

TEST_F(TrayTest, QuitWithTheIconNotVisibleOffersNoKeepButton) {
  status = ConnectionStatus::connected;
  icon->setShellShowsIcons(false);
  startTray();
  bindHome();
  auto quit = tray->quit();
  executor.runUntilIdle();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_FALSE(dialogs[0].keepLabel);
  pendingAnswer->complete(std::nullopt);
  settle(quit);
}

TEST_F(TrayTest, QuitFromTheMenuWhenDisconnectedExits) {
  startTray();
  ASSERT_TRUE(icon->clickMenuItem("quit"));
  executor.runUntilIdle();
  EXPECT_TRUE(window->state().destroyed);
  EXPECT_FALSE(window->state().preventClose);
}

// ---- apply ----

TEST_F(TrayTest, ApplyPersistsTheSettings) {
  startTray();
  EXPECT_TRUE(await(tray->apply(tray->settings().copyWith({.minimize = true, .autostart = true}))));
  EXPECT_EQ(autostartCalls, std::vector<bool>{true});
  EXPECT_EQ(await(DesktopTraySettings::load()), tray->settings());
  EXPECT_TRUE(tray->settings().minimize());
  EXPECT_FALSE(tray->applying());
}

TEST_F(TrayTest, SwitchingTheIconOffShowsTheWindowAndRemovesTheIcon) {
  startTray();
  settle(window->hide());
  EXPECT_TRUE(await(tray->apply(tray->settings().copyWith({.icon = false}))));
  EXPECT_TRUE(window->state().visible);
  EXPECT_FALSE(icon->iconShown());
  EXPECT_FALSE(tray->iconVisible());
  EXPECT_TRUE(await(tray->apply(tray->settings().copyWith({.icon = true}))));
  EXPECT_TRUE(icon->iconShown());
  EXPECT_TRUE(tray->iconVisible());
}

TEST_F(TrayTest, AFailedAutostartChangeRollsBackCompletely) {
  startTray();
  const DesktopTraySettings before = tray->settings();
  failAutostart = true;
  EXPECT_FALSE(await(tray->apply(before.copyWith({.minimize = true, .autostart = true}))));
  EXPECT_EQ(tray->settings(), before);
  EXPECT_EQ(tray->errorText(), "Tray operation failed");
  EXPECT_EQ(autostartCalls, (std::vector<bool>{true, false})) << "the old value is applied again";
  EXPECT_FALSE(tray->applying());
  const auto lines = logs.formatted();
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.find("[tray] apply: StatusReadFailure: no answer") != std::string::npos; }),
            lines.end());
}

TEST_F(TrayTest, SwitchingTheIconOnWhereNoIconShowsFailsAndRollsBack) {
  startTray();
  EXPECT_TRUE(await(tray->apply(tray->settings().copyWith({.icon = false}))));
  icon->setShellShowsIcons(false);
  EXPECT_FALSE(await(tray->apply(tray->settings().copyWith({.icon = true}))));
  EXPECT_FALSE(tray->settings().icon());
  EXPECT_FALSE(icon->iconShown());
  EXPECT_TRUE(window->state().visible);
}

TEST_F(TrayTest, ASecondApplyWhileOneRunsAnswersFalse) {
  startTray();
  toolkit::async::Completer<void> slow(executor);
  tray->dispose();
  DesktopTrayServices s = scripted();
  s.applyAutostart = [slow](bool) { return slow.future(); };
  tray = std::make_shared<DesktopTray>(
      DesktopTrayContext{.executor = &executor, .tray = icon, .windows = window, .services = s});
  settle(tray->initialize({}));
  auto first = tray->apply(tray->settings().copyWith({.autostart = true}));
  executor.runUntilIdle();
  EXPECT_TRUE(tray->applying());
  EXPECT_FALSE(await(tray->apply(tray->settings().copyWith({.minimize = true}))));
  slow.complete();
  EXPECT_TRUE(await(first));
}

TEST_F(TrayTest, AFailedSaveRollsBack) {
  class RefusingStorage final : public PreferencesStorage {
   public:
    toolkit::async::Future<json::Json> getAll() override { return toolkit::async::makeReadyFuture(json::Json::object()); }
    toolkit::async::Future<bool> setValue(std::string, json::Json) override { return toolkit::async::makeReadyFuture(false); }
    toolkit::async::Future<bool> remove(std::string) override { return toolkit::async::makeReadyFuture(false); }
    toolkit::async::Future<bool> clear() override { return toolkit::async::makeReadyFuture(false); }
  };
  Preferences::setStorage(std::make_shared<RefusingStorage>());
  startTray();
  EXPECT_FALSE(await(tray->apply(tray->settings().copyWith({.close = false}))));
  EXPECT_TRUE(tray->settings().close());
  EXPECT_EQ(tray->errorText(), "Tray operation failed");
}

// ---- alerts through the account's notification settings and the local notifier ----

class TrayNotifierAlertTest : public TrayTest {
 protected:
  TrayNotifierAlertTest() {
    LocalNotifier::configure(notifications);
    MyAPI::accessToken = testing::accessTokenOf("acc-1");
  }
  ~TrayNotifierAlertTest() override {
    LocalNotifier::reset();
    MyAPI::accessToken.reset();
  }

  // The tray with the app's own notification steps.
  void startWithTheAppsNotifications() {
    DesktopTrayServices s = scripted();
    s.notificationSettings = nullptr;
    s.showNotification = nullptr;
    tray = std::make_shared<DesktopTray>(DesktopTrayContext{
        .executor = &executor, .tray = icon, .windows = window, .assetsPath = "/app/assets", .services = s});
    tray->setLocalizations(testing::trayTexts());
    settle(tray->initialize({}));
    executor.runUntilIdle();
  }
  void pollAs(ConnectionStatus reading) {
    status = reading;
    poll();
    executor.runUntilIdle();
  }

  std::shared_ptr<plugins::SimLocalNotifications> notifications =
      std::make_shared<plugins::SimLocalNotifications>(executor);
};

TEST_F(TrayNotifierAlertTest, AnAlertIsShownOnlyWhileNotificationsAndConnectionAlertsAreOn) {
  struct Case {
    const char* name;
    NotificationSettingsChange change;
    bool shown;
  };
  startWithTheAppsNotifications();
  ASSERT_EQ(tray->state(), "disconnected");
  for (const Case& c : {Case{"defaults", {}, true},
                        Case{"alerts_off", {.connection_alerts = false}, false},
                        Case{"notifications_off", {.enabled = false}, false},
                        Case{"both_off", {.enabled = false, .connection_alerts = false}, false},
                        Case{"both_on", {.enabled = true, .connection_alerts = true}, true}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(await(NotificationSettingsStore::save(NotificationSettings().copyWith(c.change), /*push=*/false)));
    const std::size_t before = notifications->shown().size();
    pollAs(ConnectionStatus::connected);
    pollAs(ConnectionStatus::disconnected);
    ASSERT_EQ(notifications->shown().size(), before + (c.shown ? 2 : 0));
    if (c.shown) {
      EXPECT_EQ(notifications->shown()[before], (plugins::ShownNotification{92010, "KorvelVPN", "Connected", "home"}));
      EXPECT_EQ(notifications->shown()[before + 1].body, "Disconnected");
    }
  }
}

TEST_F(TrayNotifierAlertTest, ARefusedAlertIsLoggedAndThePollGoesOn) {
  startWithTheAppsNotifications();
  notifications->refuseNext(1);
  pollAs(ConnectionStatus::connected);
  EXPECT_EQ(tray->state(), "connected");
  EXPECT_TRUE(notifications->shown().empty());
  EXPECT_TRUE(logs.containsFragment("[tray] connection alert not shown: std::runtime_error"));
  const std::vector<log::Line> trayLines = logs.withTag("tray");
  EXPECT_TRUE(std::any_of(trayLines.begin(), trayLines.end(),
                          [](const log::Line& l) { return l.text.starts_with("connection alert not shown: "); }));
  EXPECT_TRUE(unhandled.empty());
}

}  // namespace
}  // namespace korvel::app

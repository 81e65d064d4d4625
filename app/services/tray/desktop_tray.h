#pragma once

// DesktopTray: the app's icon in the tray, its context menu and tooltip, and what the main
// window does on close, minimise and focus. One instance for the process, created on first
// use and never freed; every caller checks DesktopTray::supported() first.
//
//   DesktopTray::configure({.tray = trayPlugin, .windows = windowPlugin, .assetsPath = assets});
//   DesktopTray& tray = DesktopTray::instance();
//   co_await tray.initialize(arguments);            // once, after the first frame
//   tray.bind(handler, contextSource);              // the home screen, while mounted
//   tray.update({.signedIn = true, ...});           // the home screen's view of the tunnel
//   bool ok = co_await tray.apply(settings.copyWith({.close = false}));
//   co_await tray.quit();                           // asks first when a tunnel may be up
//
// The icon, the first menu lines and the tooltip follow the tray state, read from the
// tunnel every 5 s: "unknown", "connected", "connecting", "disconnected", "blocked" or
// "error". A drop while the user still wants the tunnel reads "connecting" for at most two
// polls within 8 s (the grace), then "disconnected" with one connection alert. Icon
// operations run one after another; one poll, one menu build, one hide, one quit and one
// apply run at a time. Everything runs on the app's event loop. Log lines start "[tray] ".

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/tray/desktop_tray_services.h"
#include "app/services/tray/desktop_tray_settings.h"
#include "lib/time/clock.h"
#include "platform/plugins/tray/tray_icon.h"
#include "platform/plugins/window_manager/window_manager.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

// The home screen's view of the connection, pushed with DesktopTray::update.
struct DesktopTrayView {
  bool killSwitchBlocked = false;
  bool actionEnabled = false;
  bool busy = false;
  bool errorShown = false;
  std::string location;
  std::string protocol;
  bool recovering = false;
  bool signedIn = false;
};

struct DesktopTrayContext {
  // Null: the executor current at configure().
  toolkit::async::Executor* executor = nullptr;
  std::shared_ptr<plugins::TrayIcon> tray;
  std::shared_ptr<plugins::WindowManager> windows;
  // The app's asset folder; the icon of a state is "<assets>/tray/<state>.png".
  std::string assetsPath;
  // Empty steps take the defaults.
  DesktopTrayServices services;
};

class DesktopTray : public toolkit::async::ChangeNotifier, public std::enable_shared_from_this<DesktopTray> {
 public:
  using ActionHandler = std::function<toolkit::async::Future<void>(std::string key)>;
  using ContextSource = std::function<toolkit::ui::BuildContext*()>;

  static constexpr time::Duration kPollPeriod = std::chrono::seconds(5);
  static constexpr time::Duration kStatusBound = std::chrono::seconds(4);
  static constexpr time::Duration kKillSwitchBound = std::chrono::seconds(2);
  static constexpr time::Duration kGraceWindow = std::chrono::seconds(8);
  static constexpr time::Duration kQuitDisconnectBound = std::chrono::seconds(10);
  static constexpr time::Duration kBoundsRetry = std::chrono::milliseconds(50);
  static constexpr int kBoundsReadsAfterCreate = 10;
  static constexpr int kAlertNotificationId = 92010;
  static constexpr std::string_view kLoginArgument = "--korvel-login";
  static constexpr std::string_view kTitle = "KorvelVPN";

  // True on desktop platforms, so always here.
  static constexpr bool supported() { return true; }

  // The process's collaborators. An instance made before (a screen asked for it first)
  // takes them over while it is not initialised yet. Tests call it first with their own
  // world, then resetInstance() at the end.
  static void configure(DesktopTrayContext context);
  static DesktopTray& instance();
  // Forgets the instance (tests).
  static void resetInstance();

  // The routine that stops the tunnel before quitting: forgets the desired tunnel
  // ("tray_quit") and disconnects with the user as the source. Replaceable.
  static std::function<toolkit::async::Future<void>()> quitDisconnect;
  static toolkit::async::Future<void> _defaultQuitDisconnect();

  explicit DesktopTray(DesktopTrayContext context);
  ~DesktopTray() override;

  toolkit::async::Future<void> initialize(std::vector<std::string> launchArguments);
  void bind(ActionHandler handler, ContextSource contextSource);
  void unbind();
  void update(const DesktopTrayView& view);
  void relabel();
  toolkit::async::Future<void> show();
  toolkit::async::Future<bool> apply(DesktopTraySettings settings);
  toolkit::async::Future<void> quit();
  void checkForUpdatesFromMenu(std::string surface);
  void dispose();

  // The texts menus, tooltips and the error text are written in; NativeMenusLocale hands
  // the app's current ones over (and relabels on a language change). Without any, keys
  // show as themselves. With refresh, the menu is rebuilt when the texts changed it.
  void setLocalizations(std::shared_ptr<const toolkit::l10n::Localizations> texts, bool refresh = true);

  // ---- what the settings page reads ----
  const DesktopTraySettings& settings() const { return _settings; }
  bool initialised() const { return _initialised; }
  bool iconVisible() const { return _iconVisible; }
  bool launchAtLoginSupported() const { return _launchAtLoginSupported; }
  bool applying() const { return _applying; }
  const std::optional<std::string>& errorText() const { return _errorText; }

  // ---- state, for tests and diagnostics ----
  const std::string& state() const { return _state; }
  bool iconCreated() const { return _iconCreated; }
  int pollFailures() const { return _pollFailures; }
  bool exiting() const { return _exiting; }
  bool quitting() const { return _quitting; }
  int relabelGeneration() const { return _relabelGeneration; }
  const std::vector<plugins::TrayMenuItem>& menu() const { return _menu; }
  // The home screen's last view of the connection.
  const DesktopTrayView& view() const { return _view; }
  // Runs one status poll now (the timer runs the same).
  toolkit::async::Future<void> pollNow();

 private:
  using Self = std::shared_ptr<DesktopTray>;

  static toolkit::async::Task<> initializeTask(Self self, std::vector<std::string> arguments);
  static toolkit::async::Task<> showTask(Self self);
  static toolkit::async::Task<> ensureIconTask(Self self);
  static toolkit::async::Task<> refreshStateIconTask(Self self);
  static toolkit::async::Task<> pollTask(Self self);
  static toolkit::async::Task<> buildMenuTask(Self self);
  static toolkit::async::Task<> dispatchTask(Self self, std::string key);
  static toolkit::async::Task<> hideTask(Self self);
  static toolkit::async::Task<> quitTask(Self self);
  static toolkit::async::Task<bool> applyTask(Self self, DesktopTraySettings settings);
  static toolkit::async::Task<> alertTask(Self self, std::string label);
  static toolkit::async::Task<> lockedTask(toolkit::async::Future<void> previous,
                                           std::function<toolkit::async::Future<void>()> operation);

  // Runs `operation` after every icon operation queued before it; the caller sees its own
  // failure, the queue never stalls on one.
  toolkit::async::Future<void> withIconLock(std::function<toolkit::async::Future<void>()> operation);
  toolkit::async::Future<void> ensureIcon();
  toolkit::async::Future<void> refreshStateIcon();
  void refreshMenu();
  void hideToTray();
  void onWindowEvent(plugins::WindowEvent event);
  void onTrayEvent(const plugins::TrayEvent& event);
  void startPollTimer();
  void setState(std::string state);
  void adopt(DesktopTrayContext context);

  std::string tr(std::string_view key) const;
  std::string statusLabelOf(const std::string& state) const;
  std::string iconPathOf(const std::string& state) const;
  std::vector<plugins::TrayMenuItem> buildItems(const std::string& statusLabel, const std::string& location,
                                                const std::string& protocol, int unread);
  // Fails when the tray's collaborators were not configured.
  plugins::TrayIcon& trayIcon() const;
  plugins::WindowManager& windows() const;
  // Runs work without waiting; a failure is logged with `what` instead of reported.
  void detach(toolkit::async::Future<void> work, std::string what);

  toolkit::async::Executor* _executor;
  std::shared_ptr<plugins::TrayIcon> _tray;
  std::shared_ptr<plugins::WindowManager> _windows;
  std::string _assetsPath;
  DesktopTrayServices _services;
  std::shared_ptr<const toolkit::l10n::Localizations> _texts;

  DesktopTraySettings _settings;
  bool _initialised = false;
  bool _initializing = false;
  bool _iconVisible = false;
  bool _iconCreated = false;
  bool _launchAtLoginSupported = true;
  bool _applying = false;
  std::optional<std::string> _errorText;
  DesktopTrayView _view;
  ContextSource _contextSource;
  ActionHandler _actionHandler;
  std::string _state = "unknown";
  std::string _locationLine;
  std::string _protocolLine;
  std::string _menuSignature;
  int _relabelGeneration = 0;
  bool _signedIn = false;
  bool _actionEnabled = false;
  bool _blocked = false;
  bool _errorShown = false;
  bool _busy = false;
  bool _recovering = false;
  bool _droppedWhileConnected = false;
  int _pollFailures = 0;
  int _graceCount = 0;
  std::optional<time::MonoTime> _graceStart;
  bool _polling = false;
  bool _buildingMenu = false;
  bool _rebuildRequested = false;
  bool _quitting = false;
  bool _exiting = false;
  bool _hiding = false;
  bool _disposed = false;
  toolkit::async::Future<void> _iconChain;
  toolkit::async::Timer _pollTimer;
  bool _updateChecksSupported = false;
  std::vector<plugins::TrayMenuItem> _menu;
  int _nextItemId = 0;
  std::optional<NopayTurnOff> _nopayTurnOff;
  toolkit::async::ListenerHandle _inboxListener;
};

}  // namespace korvel::app

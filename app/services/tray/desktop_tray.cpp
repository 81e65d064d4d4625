#include "app/services/tray/desktop_tray.h"

#include <algorithm>
#include <utility>

#include "app/utils/failure_of.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

using plugins::TrayEvent;
using plugins::TrayEventKind;
using plugins::TrayMenuItem;
using plugins::WindowEvent;
using toolkit::async::Future;
using toolkit::async::Task;
using toolkit::async::typeNameOf;

namespace {

// A tray operation the user started did not do what was asked.
class TrayOperationException : public toolkit::async::AppException {
 public:
  explicit TrayOperationException(std::string message)
      : AppException("TrayOperationException", std::move(message)) {}
};

void logLine(const std::string& text) { log::debug("tray", text); }

bool isDown(const std::string& state) { return state == "disconnected" || state == "error" || state == "blocked"; }

struct InstanceSlot {
  DesktopTrayContext context;
  std::shared_ptr<DesktopTray> tray;
};

InstanceSlot& slot() {
  static auto* s = new InstanceSlot;  // never freed: the tray lives as long as the process
  return *s;
}

toolkit::async::Executor& executorOf(const DesktopTrayContext& context) {
  if (context.executor != nullptr) return *context.executor;
  toolkit::async::Executor* current = toolkit::async::Executor::current();
  if (current == nullptr) throw std::logic_error("DesktopTray needs an executor");
  return *current;
}

Task<> swallow(Future<void> work) {
  try {
    co_await work;
  } catch (...) {
  }
}

}  // namespace

std::function<Future<void>()> DesktopTray::quitDisconnect = &DesktopTray::_defaultQuitDisconnect;

// ---- the instance ----

void DesktopTray::configure(DesktopTrayContext context) {
  if (context.executor == nullptr) context.executor = toolkit::async::Executor::current();
  InstanceSlot& s = slot();
  s.context = context;
  if (s.tray && !s.tray->_initialised && !s.tray->_initializing) s.tray->adopt(std::move(context));
}

void DesktopTray::adopt(DesktopTrayContext context) {
  _executor = &executorOf(context);
  _tray = std::move(context.tray);
  _windows = std::move(context.windows);
  _assetsPath = std::move(context.assetsPath);
  _services = DesktopTrayServices::withDefaults(std::move(context.services));
}

DesktopTray& DesktopTray::instance() {
  InstanceSlot& s = slot();
  if (!s.tray) s.tray = std::make_shared<DesktopTray>(s.context);
  return *s.tray;
}

void DesktopTray::resetInstance() {
  InstanceSlot& s = slot();
  if (s.tray && !s.tray->_disposed) s.tray->dispose();
  s.tray.reset();
  s.context = {};
}

DesktopTray::DesktopTray(DesktopTrayContext context)
    : _executor(&executorOf(context)),
      _tray(std::move(context.tray)),
      _windows(std::move(context.windows)),
      _assetsPath(std::move(context.assetsPath)),
      _services(DesktopTrayServices::withDefaults(std::move(context.services))) {}

DesktopTray::~DesktopTray() { _pollTimer.cancel(); }

plugins::TrayIcon& DesktopTray::trayIcon() const {
  if (!_tray) throw toolkit::async::StateError("no tray icon plugin");
  return *_tray;
}

plugins::WindowManager& DesktopTray::windows() const {
  if (!_windows) throw toolkit::async::StateError("no window manager plugin");
  return *_windows;
}

void DesktopTray::detach(Future<void> work, std::string what) {
  work.onComplete([what = std::move(what)](const Future<void>& done) {
    if (std::exception_ptr e = done.error()) logLine(what + typeNameOf(e));
  });
}

// ---- texts ----

void DesktopTray::setLocalizations(std::shared_ptr<const toolkit::l10n::Localizations> texts, bool refresh) {
  _texts = std::move(texts);
  if (refresh) refreshMenu();
}

std::string DesktopTray::tr(std::string_view key) const { return _texts ? _texts->tr(key) : std::string(key); }

std::string DesktopTray::statusLabelOf(const std::string& state) const { return tr("tray_state_" + state); }

std::string DesktopTray::iconPathOf(const std::string& state) const {
  return _assetsPath + (_assetsPath.empty() ? "" : "/") + "tray/" + state + ".png";
}

// ---- initialise ----

Future<void> DesktopTray::initialize(std::vector<std::string> launchArguments) {
  return initializeTask(shared_from_this(), std::move(launchArguments));
}

Task<> DesktopTray::initializeTask(Self self, std::vector<std::string> arguments) {
  if (!supported() || self->_initialised || self->_initializing) co_return;
  self->_initializing = true;
  std::exception_ptr failure;
  try {
    std::weak_ptr<DesktopTray> weak = self;
    co_await self->windows().setPreventClose(true);
    self->windows().setListener([weak](WindowEvent e) {
      if (auto tray = weak.lock()) tray->onWindowEvent(e);
    });
    self->trayIcon().setListener([weak](const TrayEvent& e) {
      if (auto tray = weak.lock()) tray->onTrayEvent(e);
    });

    self->_updateChecksSupported = false;
    self->_services.updateChecksSupported().onComplete([weak](const Future<bool>& done) {
      auto tray = weak.lock();
      if (!tray || done.hasError()) return;
      tray->_updateChecksSupported = done.value();
      tray->refreshMenu();
    });

    DesktopTraySettings stored = co_await DesktopTraySettings::load();
    self->_launchAtLoginSupported = true;
    const bool autostart = co_await self->_services.autostartEnabled();
    self->_settings = stored.copyWith({.autostart = autostart});

    self->_initialised = true;
    co_await self->ensureIcon();
    if (self->_services.inboxChanges != nullptr) {
      self->_inboxListener = self->_services.inboxChanges->addScopedListener([weak] {
        if (auto tray = weak.lock()) tray->refreshMenu();
      });
    }
    self->startPollTimer();

    const bool byLogin = std::find(arguments.begin(), arguments.end(), kLoginArgument) != arguments.end();
    if (byLogin && self->_settings.startHidden() && self->_iconVisible) {
      co_await self->windows().hide();
    } else {
      co_await showTask(self);
    }
    self->pollNow().ignore();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    self->_iconVisible = false;
    self->_errorText = self->tr("tray_operation_failed");
    logLine("initialize: " + typeNameOf(failure));
    co_await failureOf(showTask(self).future());
    self->notifyListeners();
  }
  self->_initializing = false;
}

void DesktopTray::startPollTimer() {
  std::weak_ptr<DesktopTray> weak = shared_from_this();
  _pollTimer = toolkit::async::Timer::periodic(*_executor, kPollPeriod, [weak] {
    if (auto tray = weak.lock()) tray->pollNow().ignore();
  });
}

// ---- home screen ----

void DesktopTray::bind(ActionHandler handler, ContextSource contextSource) {
  _actionHandler = std::move(handler);
  _contextSource = std::move(contextSource);
  refreshMenu();
}

void DesktopTray::unbind() {
  _actionHandler = nullptr;
  _contextSource = nullptr;
}

void DesktopTray::update(const DesktopTrayView& view) {
  _view = view;
  _signedIn = view.signedIn;
  _actionEnabled = view.actionEnabled;
  _locationLine = view.location;
  _protocolLine = view.protocol;
  _blocked = view.killSwitchBlocked;
  _errorShown = view.errorShown;
  const bool start = (!_busy && view.busy) || (!_recovering && view.recovering);
  _busy = view.busy;
  _recovering = view.recovering;
  if (_recovering && _state == "connected") _droppedWhileConnected = true;
  if (start && (_state == "disconnected" || _state == "error")) {
    _state = "connecting";
    if (_iconVisible) detach(refreshStateIcon(), "state icon: ");
  }
  refreshMenu();
}

void DesktopTray::relabel() {
  ++_relabelGeneration;
  refreshMenu();
}

// ---- window ----

Future<void> DesktopTray::show() { return showTask(shared_from_this()); }

Task<> DesktopTray::showTask(Self self) {
  plugins::WindowManager& windows = self->windows();
  co_await windows.setSkipTaskbar(false);
  if (co_await windows.isMinimized()) co_await windows.restore();
  co_await windows.show();
  co_await windows.focus();
}

void DesktopTray::hideToTray() { hideTask(shared_from_this()).ignore(); }

Task<> DesktopTray::hideTask(Self self) {
  if (self->_hiding) co_return;
  self->_hiding = true;
  std::exception_ptr failure = co_await failureOf(self->ensureIcon());
  if (failure) {
    self->_iconVisible = false;
    logLine("hide: " + typeNameOf(failure));
  }
  try {
    if (self->_iconVisible) {
      co_await self->windows().hide();
      co_await self->windows().setSkipTaskbar(true);
    } else {
      // Never hide the window without an icon to bring it back.
      co_await showTask(self);
    }
  } catch (...) {
    logLine("hide: " + typeNameOf(std::current_exception()));
  }
  self->_hiding = false;
}

void DesktopTray::onWindowEvent(WindowEvent event) {
  switch (event) {
    case WindowEvent::minimize:
      if (_settings.minimize() && _iconVisible) hideToTray();
      break;
    case WindowEvent::focus:
      if (_windows) detach(_windows->setSkipTaskbar(false), "taskbar: ");
      refreshMenu();
      break;
    case WindowEvent::close:
      if (_exiting) break;
      if (_settings.close() && _settings.icon()) {
        hideToTray();
      } else {
        detach(quit(), "quit: ");
      }
      break;
    default:
      break;
  }
}

void DesktopTray::onTrayEvent(const TrayEvent& event) {
  switch (event.kind) {
    case TrayEventKind::mouseDown:
      detach(show(), "show: ");
      break;
    case TrayEventKind::rightMouseDown:
      if (_tray) detach(_tray->popUpContextMenu(), "menu: ");
      break;
    case TrayEventKind::menuItemClick: {
      auto it = std::find_if(_menu.begin(), _menu.end(),
                             [&](const TrayMenuItem& item) { return item.id == event.menuItemId && !item.separator; });
      if (it != _menu.end() && !it->key.empty()) dispatchTask(shared_from_this(), it->key).ignore();
      break;
    }
    default:
      break;
  }
}

// ---- icon ----

Task<> DesktopTray::lockedTask(Future<void> previous, std::function<Future<void>()> operation) {
  if (previous.valid()) co_await previous;  // the tail never fails
  co_await operation();
}

Future<void> DesktopTray::withIconLock(std::function<Future<void>()> operation) {
  Task<> mine = lockedTask(_iconChain, std::move(operation));
  _iconChain = swallow(mine);
  return mine;
}

Future<void> DesktopTray::ensureIcon() {
  std::weak_ptr<DesktopTray> weak = shared_from_this();
  return withIconLock([weak]() -> Future<void> {
    auto self = weak.lock();
    if (!self) return toolkit::async::makeReadyFuture();
    return ensureIconTask(self);
  });
}

Task<> DesktopTray::ensureIconTask(Self self) {
  if (self->_settings.icon()) {
    bool justCreated = false;
    if (!self->_iconCreated) {
      co_await self->trayIcon().setIcon(self->iconPathOf(self->_state));
      self->_iconCreated = true;
      self->_menuSignature.clear();
      justCreated = true;
    }
    const int reads = justCreated ? kBoundsReadsAfterCreate : 1;
    bool visible = false;
    for (int i = 0; i < reads && !visible; ++i) {
      if (i > 0) co_await toolkit::async::delay(kBoundsRetry, *self->_executor);
      std::optional<plugins::TrayIconBounds> where = co_await self->trayIcon().bounds();
      visible = where && where->width > 0 && where->height > 0;
    }
    self->_iconVisible = visible;
    if (!visible) {
      co_await showTask(self);
      if (self->_iconCreated) co_await self->trayIcon().destroy();
      self->_iconCreated = false;
    }
    self->notifyListeners();
    co_await buildMenuTask(self);
  } else {
    if (self->_iconVisible) co_await showTask(self);
    self->_iconVisible = false;
    if (self->_iconCreated) {
      co_await self->trayIcon().destroy();
      self->_iconCreated = false;
    }
    self->notifyListeners();
  }
}

Future<void> DesktopTray::refreshStateIcon() {
  std::weak_ptr<DesktopTray> weak = shared_from_this();
  return withIconLock([weak]() -> Future<void> {
    auto self = weak.lock();
    if (!self) return toolkit::async::makeReadyFuture();
    return refreshStateIconTask(self);
  });
}

Task<> DesktopTray::refreshStateIconTask(Self self) {
  if (self->_settings.icon() && self->_iconVisible && self->_iconCreated) {
    co_await self->trayIcon().setIcon(self->iconPathOf(self->_state));
  }
}

// ---- status poll ----

Future<void> DesktopTray::pollNow() { return pollTask(shared_from_this()); }

void DesktopTray::setState(std::string state) { _state = std::move(state); }

Task<> DesktopTray::pollTask(Self self) {
  if (self->_polling || self->_exiting) co_return;
  self->_polling = true;
  std::exception_ptr failure;
  try {
    const bool wasVisible = self->_iconVisible;
    co_await self->ensureIcon();
    if (wasVisible && !self->_iconVisible) co_await showTask(self);

    const std::string previous = self->_state;
    const ConnectionStatus status =
        co_await toolkit::async::timeout(self->_services.status(), kStatusBound, *self->_executor);
    bool blocked = false;
    if (status == ConnectionStatus::disconnected) {
      blocked = co_await toolkit::async::timeout(self->_services.killSwitchBlocked(), kKillSwitchBound, *self->_executor);
    }
    self->_blocked = blocked;
    if (status == ConnectionStatus::connected || status == ConnectionStatus::connecting) {
      self->_protocolLine = self->_services.selectedProtocolName();
    }

    self->_pollFailures = 0;
    auto clearGrace = [&] {
      self->_graceCount = 0;
      self->_graceStart.reset();
    };
    std::string next;
    switch (status) {
      case ConnectionStatus::connected:
        clearGrace();
        next = "connected";
        break;
      case ConnectionStatus::connecting:
      case ConnectionStatus::disconnecting:
        clearGrace();
        next = "connecting";
        break;
      case ConnectionStatus::unknown:
        next = "unknown";
        break;
      case ConnectionStatus::disconnected:
        if (self->_blocked) {
          clearGrace();
          next = "blocked";
        } else if (self->_recovering || self->_busy) {
          clearGrace();
          next = "connecting";
        } else if (self->_errorShown || !self->_services.desiredTunnel()) {
          clearGrace();
          next = self->_errorShown ? "error" : "disconnected";
        } else if (previous != "connected" && !self->_graceStart) {
          clearGrace();
          next = "disconnected";
        } else if (!self->_graceStart) {
          // The user still wants the tunnel: a drop reads "connecting" for a short while.
          self->_graceStart = self->_executor->now();
          self->_graceCount = 1;
          next = "connecting";
        } else if (self->_graceCount >= 2 || self->_executor->now() - *self->_graceStart >= kGraceWindow) {
          clearGrace();
          next = "disconnected";
        } else {
          ++self->_graceCount;
          next = "connecting";
        }
        break;
    }

    if (previous == "connected" && next == "connecting") self->_droppedWhileConnected = true;
    self->setState(next);
    if (next == previous) {
      if (next == "connected") self->_droppedWhileConnected = false;
    } else {
      if (self->_iconVisible) co_await self->refreshStateIcon();
      const bool dropAlert = (previous == "connected" || self->_droppedWhileConnected) && isDown(next);
      const bool upAlert = next == "connected" && !self->_droppedWhileConnected &&
                           (isDown(previous) || previous == "connecting");
      if (next == "connected" || isDown(next)) self->_droppedWhileConnected = false;
      if (dropAlert || upAlert) co_await alertTask(self, self->statusLabelOf(next));
    }
    co_await buildMenuTask(self);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    ++self->_pollFailures;
    if (self->_state != "unknown" && self->_pollFailures == 1) {
      logLine("status poll hiccup (1): " + typeNameOf(failure));
    } else {
      self->setState("unknown");
      if (self->_iconVisible) co_await failureOf(self->refreshStateIcon());
      self->refreshMenu();
      logLine("status: " + typeNameOf(failure));
    }
  }
  self->_polling = false;
}

Task<> DesktopTray::alertTask(Self self, std::string label) {
  try {
    const NotificationSettings settings = co_await self->_services.notificationSettings();
    if (settings.enabled() && settings.connection_alerts()) {
      co_await self->_services.showNotification(std::string(kTitle), label, kAlertNotificationId);
    }
  } catch (...) {
    logLine("connection alert not shown: " + typeNameOf(std::current_exception()));
  }
}

// ---- menu ----

void DesktopTray::refreshMenu() {
  if (!_initialised || _disposed) return;
  buildMenuTask(shared_from_this()).ignore();
}

Task<> DesktopTray::buildMenuTask(Self self) {
  if (!self->_iconVisible) co_return;
  if (self->_buildingMenu) {
    self->_rebuildRequested = true;
    co_return;
  }
  self->_buildingMenu = true;
  try {
    const std::optional<NopayTrayLines> nopay =
        self->_services.nopayLines ? self->_services.nopayLines() : std::nullopt;
    const std::string statusLabel =
        nopay && nopay->statusLabel ? *nopay->statusLabel : self->statusLabelOf(self->_state);
    const std::string location = nopay ? nopay->location : self->_locationLine;
    const std::string protocol = nopay ? nopay->protocol : self->_protocolLine;
    self->_nopayTurnOff = nopay && nopay->turnOff ? std::optional<NopayTurnOff>(nopay->turnOff) : std::nullopt;
    const int unread = self->_services.inboxUnread();

    auto flag = [](bool b) { return b ? std::string("1") : std::string("0"); };
    const std::string signature = std::to_string(self->_relabelGeneration) + "|" + self->_state + "|" + statusLabel +
                                  "|" + location + "|" + protocol + "|" + flag(self->_signedIn) + "|" +
                                  flag(self->_actionEnabled) + "|" + flag(static_cast<bool>(self->_actionHandler)) +
                                  "|" + std::to_string(unread) + "|" + self->tr("tray_open") + "|" +
                                  flag(self->_updateChecksSupported);
    if (signature != self->_menuSignature) {
      std::vector<TrayMenuItem> items = self->buildItems(statusLabel, location, protocol, unread);
      co_await self->trayIcon().setContextMenu(items);
      self->_menu = std::move(items);
      co_await self->trayIcon().setToolTip(std::string(kTitle) + " \u00B7 " + statusLabel);
      self->_menuSignature = signature;
    }
  } catch (...) {
    logLine("menu: " + typeNameOf(std::current_exception()));
  }
  self->_buildingMenu = false;
  if (self->_rebuildRequested) {
    self->_rebuildRequested = false;
    self->refreshMenu();
  }
}

std::vector<TrayMenuItem> DesktopTray::buildItems(const std::string& statusLabel, const std::string& location,
                                                  const std::string& protocol, int unread) {
  std::vector<TrayMenuItem> items;
  auto add = [&](std::string key, std::string label, bool enabled) {
    items.push_back({.id = ++_nextItemId, .key = std::move(key), .label = std::move(label), .enabled = enabled});
  };
  auto separator = [&] { items.push_back({.id = ++_nextItemId, .enabled = false, .separator = true}); };
  const bool bound = static_cast<bool>(_actionHandler);

  add("", std::string(kTitle), false);
  add("", statusLabel, false);
  if (!location.empty()) add("", location, false);
  if (!protocol.empty()) add("", protocol, false);
  separator();

  std::string key = "vpn";
  std::string label = "tray_login";
  if (_signedIn) {
    if (_state == "connected") {
      key = "vpn_disconnect", label = "tray_disconnect";
    } else if (_state == "connecting") {
      key = "vpn_cancel", label = "tray_cancel";
    } else if (_state == "error") {
      key = "vpn_connect", label = "tray_retry";
    } else {
      key = "vpn_connect", label = "tray_connect";
    }
  }
  bool mainEnabled = false;
  if (bound) {
    if (!_signedIn || _state == "connected" || _state == "connecting") {
      mainEnabled = true;
    } else {
      mainEnabled = _actionEnabled && _state != "unknown";
    }
  }
  add(key, tr(label), mainEnabled);
  add("choose", tr("tray_choose"), _signedIn && bound);
  separator();
  add("open", tr("tray_open"), true);
  add("settings", tr("tray_settings"), true);
  add("inbox", tr("tray_inbox") + (unread >= 1 ? " (" + std::to_string(unread) + ")" : ""), true);
  if (_updateChecksSupported) add("check_updates", tr("update_menu_check"), true);
  add("help", tr("tray_help"), true);
  separator();
  add("quit", tr(_state == "disconnected" ? "tray_quit" : "tray_disconnect_quit"), true);
  return items;
}

// ---- menu keys ----

Task<> DesktopTray::dispatchTask(Self self, std::string key) {
  std::exception_ptr failure;
  try {
    if (key == "quit") {
      co_await quitTask(self);
    } else {
      co_await showTask(self);
      if (key == "check_updates") {
        self->checkForUpdatesFromMenu("tray");
      } else if (key == "vpn_disconnect" && self->_nopayTurnOff) {
        NopayTurnOff turnOff = *self->_nopayTurnOff;
        co_await turnOff();
      } else if (key != "open" && self->_actionHandler) {
        ActionHandler handler = self->_actionHandler;
        co_await handler(key);
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    self->_errorText = self->tr("tray_operation_failed");
    self->notifyListeners();
    logLine("action: " + typeNameOf(failure));
  }
}

void DesktopTray::checkForUpdatesFromMenu(std::string surface) {
  _services.recordAction("update_menu_clicked", {{"surface", std::move(surface)}});
  _services.startManualUpdateCheck();
}

// ---- quit ----

Future<void> DesktopTray::quit() { return quitTask(shared_from_this()); }

Future<void> DesktopTray::_defaultQuitDisconnect() { return DesktopTrayServices::defaultQuitDisconnect(); }

Task<> DesktopTray::quitTask(Self self) {
  if (self->_quitting || self->_exiting) co_return;
  self->_quitting = true;
  std::exception_ptr failure;
  try {
    if (self->_state != "disconnected") {
      co_await showTask(self);
      // Asked after the window is up: a context that went meanwhile is not used; without a
      // dialog to ask through the app stays.
      toolkit::ui::BuildContext* context = self->_contextSource ? self->_contextSource() : nullptr;
      if (context == nullptr || !context->mounted() || !self->_services.askQuit) {
        self->_quitting = false;
        co_return;
      }
      TrayQuitDialog dialog{.title = self->tr("tray_exit_title"),
                            .body = self->tr("tray_exit_body"),
                            .keepLabel = std::nullopt,
                            .quitLabel = self->tr("tray_disconnect_quit")};
      if (self->_iconVisible) dialog.keepLabel = self->tr("tray_keep");
      const std::optional<bool> answer = co_await self->_services.askQuit(*context, std::move(dialog));
      if (!answer || !*answer) {
        if (answer) co_await hideTask(self);
        self->_quitting = false;
        co_return;
      }
      std::exception_ptr stop =
          co_await failureOf(toolkit::async::timeout(quitDisconnect(), kQuitDisconnectBound, *self->_executor));
      if (stop) logLine("quit disconnect: " + typeNameOf(stop));
    }

    // From here the quit always completes.
    self->_exiting = true;
    self->_pollTimer.cancel();
    if (self->_iconCreated) {
      if (std::exception_ptr e = co_await failureOf(self->trayIcon().destroy())) logLine("quit: " + typeNameOf(e));
      self->_iconCreated = false;
      self->_iconVisible = false;
    }
    if (std::exception_ptr e = co_await failureOf(toolkit::async::timeout(
            self->_services.handOverDiagnostics(), DesktopTrayServices::kExitStepBound, *self->_executor))) {
      logLine("quit diagnostics: " + typeNameOf(e));
    }
    if (std::exception_ptr e = co_await failureOf(toolkit::async::timeout(
            self->_services.flushPreferences(), DesktopTrayServices::kExitStepBound, *self->_executor))) {
      logLine("quit preferences: " + typeNameOf(e));
    }
    if (std::exception_ptr e = co_await failureOf(self->windows().setPreventClose(false))) {
      logLine("quit: " + typeNameOf(e));
    }
    co_await self->windows().destroy();
    self->_quitting = false;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    self->_quitting = false;
    std::rethrow_exception(failure);
  }
}

// ---- settings ----

Future<bool> DesktopTray::apply(DesktopTraySettings settings) { return applyTask(shared_from_this(), settings); }

Task<bool> DesktopTray::applyTask(Self self, DesktopTraySettings next) {
  if (self->_applying) co_return false;
  self->_applying = true;
  self->_errorText.reset();
  self->notifyListeners();
  const DesktopTraySettings old = self->_settings;
  const bool autostartChanged = next.autostart() != old.autostart();
  std::exception_ptr failure;
  try {
    if (!next.icon()) co_await showTask(self);
    if (autostartChanged) co_await self->_services.applyAutostart(next.autostart());
    self->_settings = next;
    co_await self->ensureIcon();
    if (next.icon() && !self->_iconVisible) throw TrayOperationException("Icon unavailable");
    if (!co_await DesktopTraySettings::save(next)) throw TrayOperationException("Preference write failed");
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    self->_applying = false;
    self->notifyListeners();
    co_return true;
  }
  logLine("apply: " + typeNameOf(failure) + ": " + toolkit::async::messageOf(failure));
  self->_settings = old;
  if (autostartChanged) co_await failureOf(self->_services.applyAutostart(old.autostart()));
  co_await failureOf(self->ensureIcon());
  self->_errorText = self->tr("tray_operation_failed");
  self->_applying = false;
  self->notifyListeners();
  co_return false;
}

// ---- end ----

void DesktopTray::dispose() {
  if (_disposed) return;
  _disposed = true;
  _pollTimer.cancel();
  if (_windows) _windows->setListener(nullptr);
  if (_tray) _tray->setListener(nullptr);
  _inboxListener.reset();
  ChangeNotifier::dispose();
}

}  // namespace korvel::app

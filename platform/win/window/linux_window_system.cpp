/*
 * Puts Qt windows, screens and the Qt event loop behind the record logic of TableWindowSystem. The
 * base class keeps the records and calls the native hooks here, which look up the adopted QWindow
 * by handle and act on it. Posted messages go through the UI thread's executor and end in
 * sendMessage; palette changes and session requests enter through an event filter and a signal and
 * leave as such posts. The stored quit code and the in-loop flag tie postQuitMessage to
 * runMessageLoop, whichever is called first.
 */
#include "platform/win/window/linux_window_system.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QSessionManager>
#include <QWindow>

#include <cmath>
#include <algorithm>
#include <limits>
#include <map>
#include <optional>

#include "platform/win/window/table_window_system.h"

namespace korvel::platform::win {

namespace {

class LinuxWindowSystem;

// Turns application events into window messages.
class EventBridge final : public QObject {
 public:
  explicit EventBridge(LinuxWindowSystem& system) : _system(system) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  LinuxWindowSystem& _system;
};

class LinuxWindowSystem final : public TableWindowSystem {
 public:
  // The base receives _ownTable before that member is constructed, which works because the base
  // constructor only binds the reference. If no application object exists at this point, neither
  // the event filter nor the session connection is installed, and nothing adds them later.
  LinuxWindowSystem(toolkit::async::Executor& uiThread, LinuxMessageLoop loop)
      : TableWindowSystem(_ownTable), _uiThread(uiThread), _loop(std::move(loop)),
        _alive(std::make_shared<bool>(true)), _events(*this) {
    if (auto* app = QCoreApplication::instance()) {
      app->installEventFilter(&_events);
    }
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      _sessionConnection = QObject::connect(gui, &QGuiApplication::commitDataRequest, &_events,
                                            [this](QSessionManager&) { broadcast(MessageKind::sessionEnd, 1); });
    }
  }

  // Clears the shared flag first, so deliveries still queued in the executor find it false and
  // leave this object alone.
  ~LinuxWindowSystem() override {
    *_alive = false;
    QObject::disconnect(_sessionConnection);
    if (auto* app = QCoreApplication::instance()) app->removeEventFilter(&_events);
  }

  bool postMessage(WindowHandle window, WindowMessage message) override {
    if (!isWindow(window)) return false;
    // The lambda holds its own reference to the flag, so the flag can be read after this object is
    // gone; `this` is used only once the flag is seen true. The window may be destroyed between
    // post and delivery, in which case sendMessage finds no record and answers 0.
    _uiThread.post([this, alive = _alive, window, message] {
      if (*alive) sendMessage(window, message);
    });
    return true;
  }

  // Returns the screen containing the point, or else the one at the smallest squared distance.
  // Comparing squares gives the same order as comparing distances and needs no root. The strict
  // comparison keeps the first of two equally near screens. With no screens and no primary screen
  // the answer is a default MonitorInfo.
  MonitorInfo monitorFromPoint(Point point) const override {
    const auto screens = QGuiApplication::screens();
    QScreen* best = QGuiApplication::primaryScreen();
    long long bestDistance = std::numeric_limits<long long>::max();
    for (auto* screen : screens) {
      const auto info = describe(screen);
      if (info.bounds.contains(point)) return info;
      // The right edge is exclusive, hence the + 1: for bounds 0 to 1920, x = 1919 gives 0, x =
      // 1920 gives 1 and x = 2000 gives 81. At most one of the two differences is positive, and 0
      // wins when x lies within the screen's span.
      const long long dx = std::max({0, info.bounds.left - point.x, point.x - info.bounds.right + 1});
      const long long dy = std::max({0, info.bounds.top - point.y, point.y - info.bounds.bottom + 1});
      if (dx * dx + dy * dy < bestDistance) {
        bestDistance = dx * dx + dy * dy;
        best = screen;
      }
    }
    return best ? describe(best) : MonitorInfo{};
  }

  bool enableNonClientDpiScaling(WindowHandle) override { return false; }

  // The engine may delete its Qt window before the record goes: every use checks a guard.
  WindowHandle adoptContent(void* nativeContent) override {
    const auto handle = TableWindowSystem::adoptContent(nativeContent);
    // The cast is unchecked, so the pointer handed in must be that of a QWindow. QPointer turns
    // null by itself when Qt deletes the window.
    if (nativeContent) _content[handle] = QPointer<QWindow>(static_cast<QWindow*>(nativeContent));
    return handle;
  }

  // The base runs first because it may hide the content through nativeShow, which needs the
  // _content entry; erasing earlier would turn that into a no-op. The base destroys children
  // through this same virtual method, so their entries go too.
  bool destroyWindow(WindowHandle window) override {
    const bool destroyed = TableWindowSystem::destroyWindow(window);
    _content.erase(window);
    return destroyed;
  }

  int runMessageLoop() override {
    // A quit posted before the loop starts is kept in _quitCode and consumed here without entering
    // the loop, since QCoreApplication::exit has no effect on a loop that is not yet running.
    if (_quitCode) {
      const int code = *_quitCode;
      _quitCode.reset();
      return code;
    }
    _inLoop = true;
    const int code = _loop.run ? _loop.run() : QCoreApplication::exec();
    _inLoop = false;
    // Forgets the code that ended this run; otherwise the next call would return at once with it,
    // and postQuitMessage would ignore new codes.
    _quitCode.reset();
    return code;
  }

  void postQuitMessage(int code) override {
    // The first code wins until a run of the loop consumes it: after 3 and then 5, the 5 is
    // dropped.
    if (_quitCode) return;
    _quitCode = code;
    if (_inLoop) {
      if (_loop.quit) {
        _loop.quit(code);
      } else {
        QCoreApplication::exit(code);
      }
    }
  }

  // Posts instead of sending, so procedures run later from the executor and not inside the Qt
  // callback that raised the event. Children and records without a procedure, such as adopted
  // content, are passed over.
  void broadcast(MessageKind kind, std::uint64_t wParam) {
    for (const auto& record : table().all()) {
      if (!record->info.parent && record->procedure) {
        WindowMessage message;
        message.kind = kind;
        message.wParam = wParam;
        postMessage(record->handle, message);
      }
    }
  }

 protected:
  void nativeShow(const WindowRecord& record, ShowCommand command) override {
    auto* window = qtWindow(record);
    if (!window) return;
    switch (command) {
      case ShowCommand::hide:
        window->hide();
        break;
      case ShowCommand::normal:
      case ShowCommand::restore:
        window->showNormal();
        break;
      case ShowCommand::minimize:
        window->showMinimized();
        break;
    }
  }
  void nativeMove(const WindowRecord& record, const Rect& screenRect) override {
    auto* window = qtWindow(record);
    if (!window) return;
    // Record rectangles are in device pixels while QWindow geometry is in device-independent ones.
    // At ratio 1.5 a left edge of 150 and a width of 1200 become 100 and 800; fractions are cut
    // off towards zero. A ratio that is not positive is replaced by 1.0 to keep the division
    // defined.
    const qreal ratio = window->devicePixelRatio() > 0 ? window->devicePixelRatio() : 1.0;
    window->setGeometry(static_cast<int>(screenRect.left / ratio), static_cast<int>(screenRect.top / ratio),
                        static_cast<int>(screenRect.width() / ratio), static_cast<int>(screenRect.height() / ratio));
  }
  void nativeFocus(const WindowRecord& record) override {
    auto* window = qtWindow(record);
    if (!window) return;
    // raise() only changes the stacking order; keyboard focus has to be asked for separately.
    window->raise();
    window->requestActivate();
  }
  void nativeTitle(const WindowRecord& record, const std::string& title) override {
    if (auto* window = qtWindow(record)) window->setTitle(QString::fromStdString(title));
  }

 private:
  // Null means either that nothing was adopted under this handle or that Qt has since deleted the
  // window; callers treat both as nothing to do.
  QWindow* qtWindow(const WindowRecord& record) const {
    const auto it = _content.find(record.handle);
    return it == _content.end() ? nullptr : it->second.data();
  }

  static MonitorInfo describe(QScreen* screen) {
    const qreal ratio = screen->devicePixelRatio();
    const auto scaled = [ratio](const QRect& r) {
      // Right and bottom are computed from left + width and top + height because QRect::right() is
      // one less than that, while Rect uses exclusive edges. A 1280 x 720 screen at the origin
      // with ratio 1.5 becomes 0, 0, 1920, 1080.
      return Rect{static_cast<int>(std::lround(r.left() * ratio)), static_cast<int>(std::lround(r.top() * ratio)),
                  static_cast<int>(std::lround((r.left() + r.width()) * ratio)),
                  static_cast<int>(std::lround((r.top() + r.height()) * ratio))};
    };
    MonitorInfo info;
    // The id is the QScreen's address, so it identifies a monitor only as long as that QScreen
    // exists.
    info.id = reinterpret_cast<std::uintptr_t>(screen);
    info.bounds = scaled(screen->geometry());
    info.workArea = scaled(screen->availableGeometry());
    // For example, 96 logical DPI at ratio 1.5 gives 144.
    info.dpi = static_cast<unsigned>(std::lround(screen->logicalDotsPerInch() * ratio));
    info.primary = screen == QGuiApplication::primaryScreen();
    return info;
  }

  WindowTable _ownTable;
  std::map<WindowHandle, QPointer<QWindow>> _content;
  toolkit::async::Executor& _uiThread;
  LinuxMessageLoop _loop;
  std::shared_ptr<bool> _alive;
  EventBridge _events;
  QMetaObject::Connection _sessionConnection;
  std::optional<int> _quitCode;
  bool _inLoop = false;
};

// Defined after LinuxWindowSystem because it needs the complete class. A filter on the application
// object sees events for other objects as well, so the watched check limits the broadcast to the
// event delivered to the application itself. The base's answer is false, which lets the event
// continue to its receiver.
bool EventBridge::eventFilter(QObject* watched, QEvent* event) {
  if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) {
    _system.broadcast(MessageKind::themeChanged, 0);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace

std::unique_ptr<WindowSystem> makeLinuxWindowSystem(toolkit::async::Executor& uiThread, LinuxMessageLoop loop) {
  return std::make_unique<LinuxWindowSystem>(uiThread, std::move(loop));
}

}  // namespace korvel::platform::win

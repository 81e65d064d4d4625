/*
 * Ties a native top-level window to a C++ object through the WindowSystem interface. Create passes
 * the object as the creation parameter; WindowProcedure stores it on the window at nonClientCreate
 * and hands later messages to HandleMessage. Destruction can begin with Destroy or with a destroy
 * message, and both paths clear the handle first so that the window is not destroyed twice. A
 * count shared under a lock decides when the window class may go.
 */
#include "windows/host/window/win32_window.h"

#include <map>
#include <mutex>

namespace korvel::runner {

namespace pw = platform::win;

namespace {

// Live window objects per window system (the program has one: a process-wide count).
std::mutex liveMutex;
std::map<const pw::WindowSystem*, int> liveWindows;

// A system not seen before starts at 0. With one window object, +1 gives 1, and -1 gives 0 and
// removes the entry, so no pointer to a finished system stays behind.
int changeLiveCount(const pw::WindowSystem& windows, int delta) {
  std::lock_guard lock(liveMutex);
  const int count = liveWindows[&windows] += delta;
  if (count == 0) liveWindows.erase(&windows);
  return count;
}

int liveCount(const pw::WindowSystem& windows) {
  std::lock_guard lock(liveMutex);
  const auto it = liveWindows.find(&windows);
  return it == liveWindows.end() ? 0 : it->second;
}

}  // namespace

Win32Window::Win32Window(pw::WindowSystem& windows, const pw::RegistryPort& registry)
    : _windows(windows), _registry(registry) {
  // Counted from construction, not from Create: an object without a native window still keeps the
  // class registered.
  changeLiveCount(_windows, +1);
}

Win32Window::~Win32Window() {
  // The count must drop before Destroy, or the last object would still count itself and leave the
  // class registered. Virtual calls made from here no longer reach a subclass, so a subclass that
  // needs its own OnDestroy must have Destroy called earlier.
  changeLiveCount(_windows, -1);
  Destroy();
}

bool Win32Window::Create(const std::string& title, pw::Point /*origin*/, WindowSize size) {
  // Takes down any earlier window first. OnDestroy runs even when there was none, so overrides
  // must cope with that.
  Destroy();

  if (!_windows.isClassRegistered(kMainWindowClassName)) {
    pw::WindowClass windowClass;
    windowClass.name = kMainWindowClassName;
    // The class serves every window of this system, so the procedure captures the system and not
    // this object, which may be gone before the class is.
    windowClass.procedure = [&windows = _windows](pw::WindowHandle window, const pw::WindowMessage& message) {
      return WindowProcedure(windows, window, message);
    };
    windowClass.backgroundRgb = kMainWindowBackground;
    windowClass.iconResource = kApplicationIconResource;
    windowClass.redrawOnResize = true;
    _windows.registerClass(windowClass);
  }

  // The origin only picks the monitor, and that is always the one nearest (0, 0).
  const auto monitor = _windows.monitorFromPoint({0, 0});
  // 96 DPI is scale 1. At 144 DPI the scale is 1.5, and a 400 by 720 client area becomes 600 by
  // 1080 pixels.
  const double scale = monitor.dpi / 96.0;
  const int clientWidth = static_cast<int>(size.width * scale);
  const int clientHeight = static_cast<int>(size.height * scale);
  const auto frame = _windows.adjustWindowRectForDpi({0, 0, clientWidth, clientHeight}, kMainWindowStyle, monitor.dpi);
  const auto& work = monitor.workArea;
  // Halves round toward zero, as integer division does.
  const int left = work.left + (work.width() - frame.width()) / 2;
  const int top = work.top + (work.height() - frame.height()) / 2;

  pw::CreateWindowParams params;
  params.className = kMainWindowClassName;
  params.title = title;
  params.style = kMainWindowStyle;  // hidden: shown after the first frame
  params.rect = {left, top, left + frame.width(), top + frame.height()};
  params.createParam = this;
  // The handle is not stored here: WindowProcedure sets _window while handling nonClientCreate.
  const auto window = _windows.createWindow(params);
  if (window == 0) return false;

  ApplyThemeToTitleBar(window);
  return OnCreate();
}

bool Win32Window::Show() { return _windows.showWindow(_window, pw::ShowCommand::normal); }

void Win32Window::Destroy() {
  OnDestroy();
  if (_window) {
    // Cleared before the call because the destroy message leads back into Destroy, which must then
    // find no handle.
    const auto window = _window;
    _window = 0;
    _windows.destroyWindow(window);
  }
  if (liveCount(_windows) == 0 && _windows.isClassRegistered(kMainWindowClassName)) {
    _windows.unregisterClass(kMainWindowClassName);
  }
}

void Win32Window::AttachContent(pw::WindowHandle content) {
  _child = content;
  _windows.setParent(content, _window);
  _windows.moveWindow(content, ClientArea(), true);
  _windows.setFocus(content);
}

pw::Rect Win32Window::ClientArea() const { return _windows.clientRect(_window).value_or(pw::Rect{}); }

pw::MessageResult Win32Window::WindowProcedure(pw::WindowSystem& windows, pw::WindowHandle window,
                                               const pw::WindowMessage& message) {
  if (message.kind == pw::MessageKind::nonClientCreate) {
    auto* object = static_cast<Win32Window*>(message.createParam);
    windows.setUserData(window, object);
    windows.enableNonClientDpiScaling(window);
    if (object) object->_window = window;
    return windows.defaultProcedure(window, message);
  }
  // Messages that arrive before nonClientCreate has stored the object get the default handling.
  if (auto* object = static_cast<Win32Window*>(windows.userData(window))) {
    return object->HandleMessage(window, message);
  }
  return windows.defaultProcedure(window, message);
}

pw::MessageResult Win32Window::HandleMessage(pw::WindowHandle window, const pw::WindowMessage& message) {
  switch (message.kind) {
    case pw::MessageKind::destroy:
      _window = 0;
      Destroy();
      if (_quitOnClose) _windows.postQuitMessage(0);
      return 0;
    case pw::MessageKind::size:
      if (_child) _windows.moveWindow(_child, ClientArea(), true);
      return 0;
    case pw::MessageKind::activate:
      if (_child) _windows.setFocus(_child);
      return 0;
    case pw::MessageKind::dpiChanged:
      _windows.moveWindow(window, message.suggested, true);
      return 0;
    case pw::MessageKind::themeChanged:
      ApplyThemeToTitleBar(window);
      return 0;
    default:
      return _windows.defaultProcedure(window, message);
  }
}

void Win32Window::ApplyThemeToTitleBar(pw::WindowHandle window) {
  const auto light = _registry.readDword(pw::RegistryHive::currentUser, pw::kPersonalizeKey, pw::kAppsUseLightTheme);
  if (!light) return;
  _windows.setDarkTitleBar(window, *light == 0);
}

}  // namespace korvel::runner

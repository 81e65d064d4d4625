#pragma once

// Win32Window: a top-level window with per-monitor DPI scaling, a title bar that follows
// the user's light or dark app theme, and one child window that fills its client area.
// Subclasses override HandleMessage, OnCreate and OnDestroy.
//
//   window.Create("KorvelVPN", {0, 0}, {400, 720});   // hidden; centred on the monitor
//   window.EnableQuitOnClose(true);                    // its destruction ends the loop
//
// The window class is registered on the first Create and unregistered by the Destroy that
// finds no live window object left; the count of live objects and the class belong to the
// window system (one per process in the program).

#include <string>

#include "platform/win/registry/registry_port.h"
#include "platform/win/window/window_system.h"

namespace korvel::runner {

struct WindowSize {
  int width = 0;
  int height = 0;
};

// The main window's class, also what a second start looks for.
inline constexpr const char* kMainWindowClassName = "KORVELVPN_RUNNER_WINDOW";
// #0B1730, the colour of the app's splash and start-up recovery screens.
inline constexpr std::uint32_t kMainWindowBackground = 0x0B1730;
inline constexpr int kApplicationIconResource = 101;
// Caption, system menu and minimise box: no sizing border, no maximise box.
inline constexpr std::uint32_t kMainWindowStyle =
    platform::win::window_style::kCaption | platform::win::window_style::kSystemMenu |
    platform::win::window_style::kMinimizeBox;

class Win32Window {
 public:
  Win32Window(platform::win::WindowSystem& windows, const platform::win::RegistryPort& registry);
  virtual ~Win32Window();
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Creates the window with a client area of `size` logical pixels at the DPI of the monitor
  // nearest (0, 0), centred on that monitor's work area (the origin is not used otherwise).
  bool Create(const std::string& title, platform::win::Point origin, WindowSize size);
  bool Show();
  // OnDestroy, then the native window goes; the class goes with the last window object.
  void Destroy();
  void EnableQuitOnClose(bool quitOnClose) { _quitOnClose = quitOnClose; }
  void AttachContent(platform::win::WindowHandle content);
  platform::win::Rect ClientArea() const;
  platform::win::WindowHandle GetHandle() const { return _window; }

  // The class's window procedure.
  static platform::win::MessageResult WindowProcedure(platform::win::WindowSystem& windows,
                                                      platform::win::WindowHandle window,
                                                      const platform::win::WindowMessage& message);
  // Dark title bar when "AppsUseLightTheme" is 0, light otherwise; unchanged when unreadable.
  void ApplyThemeToTitleBar(platform::win::WindowHandle window);

 protected:
  virtual platform::win::MessageResult HandleMessage(platform::win::WindowHandle window,
                                                     const platform::win::WindowMessage& message);
  virtual bool OnCreate() { return true; }
  virtual void OnDestroy() {}

  platform::win::WindowSystem& windows() { return _windows; }

 private:
  platform::win::WindowSystem& _windows;
  const platform::win::RegistryPort& _registry;
  platform::win::WindowHandle _window = 0;
  platform::win::WindowHandle _child = 0;
  bool _quitOnClose = false;
};

}  // namespace korvel::runner

#pragma once

// WindowSystem: the window and DPI port of the runner (registered classes, top-level and
// child windows, monitors, messages and the message loop).
//
//   ws.registerClass({"KorvelVPNMainWindow", procedure});
//   auto h = ws.createWindow({"KorvelVPNMainWindow", "KorvelVPN", style, rect, 0, this});
//   // the procedure got nonClientCreate (with `this`) and create before createWindow returned
//   ws.showWindow(h, ShowCommand::normal);
//   ws.runMessageLoop();          // until postQuitMessage(code); answers code
//
// Everything runs on the UI thread except postMessage, which any thread may call.
// Implementations: SimWindowSystem (sim_window_system.h; a window table shared through the
// SimHost, monitors a test sets, the loop on virtual time) and the Linux one
// (linux_window_system.h; windows are records of this process whose child content is the
// engine's Qt window, monitors are Qt screens, the loop is the Qt event loop).

#include <memory>
#include <optional>
#include <string>

#include "platform/win/window/window_types.h"

namespace korvel::platform::win {

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  virtual bool registerClass(const WindowClass& windowClass) = 0;
  virtual bool unregisterClass(const std::string& name) = 0;
  virtual bool isClassRegistered(const std::string& name) const = 0;

  // Creates a window of a registered class (hidden unless the style says visible); the
  // class procedure receives nonClientCreate and create before this returns. 0 on failure
  // (unknown class, or the procedure answered -1 to create).
  virtual WindowHandle createWindow(const CreateWindowParams& params) = 0;
  // Sends destroy to the window (after its children) and forgets it; false when unknown.
  virtual bool destroyWindow(WindowHandle window) = 0;
  virtual bool isWindow(WindowHandle window) const = 0;

  // Calls the window's procedure now.
  virtual MessageResult sendMessage(WindowHandle window, const WindowMessage& message) = 0;
  // Queues the message for the UI thread; any thread. False when the window is gone.
  virtual bool postMessage(WindowHandle window, WindowMessage message) = 0;
  // What the system does with a message nobody handled.
  virtual MessageResult defaultProcedure(WindowHandle window, const WindowMessage& message) = 0;

  virtual void setUserData(WindowHandle window, void* data) = 0;
  virtual void* userData(WindowHandle window) const = 0;

  // Answers whether the window was visible before.
  virtual bool showWindow(WindowHandle window, ShowCommand command) = 0;
  virtual bool setForeground(WindowHandle window) = 0;
  virtual WindowHandle foreground() const = 0;
  virtual bool setFocus(WindowHandle window) = 0;
  virtual WindowHandle focus() const = 0;
  // The first top-level window with exactly this class and title, 0 when none.
  virtual WindowHandle findWindow(const std::string& className, const std::string& title) const = 0;
  virtual std::optional<WindowInfo> windowInfo(WindowHandle window) const = 0;
  // The client rectangle, origin (0, 0).
  virtual std::optional<Rect> clientRect(WindowHandle window) const = 0;
  // Moves a top-level window (window rectangle, screen coordinates) or a child (client
  // coordinates of its parent). A top-level window whose client size changed gets size.
  virtual bool moveWindow(WindowHandle window, const Rect& rect, bool repaint) = 0;
  virtual bool setParent(WindowHandle child, WindowHandle parent) = 0;

  // A window for content made outside the window system (the engine's view): linux a
  // QWindow*, sim any token; nullptr makes a placeholder (a headless view has no window).
  virtual WindowHandle adoptContent(void* nativeContent) = 0;

  virtual MonitorInfo monitorFromPoint(Point point) const = 0;
  // Grows a client rectangle to the window rectangle for the style at that DPI.
  virtual Rect adjustWindowRectForDpi(const Rect& client, std::uint32_t style, unsigned dpi) const = 0;
  // Per-monitor scaling of the non-client area; false when the system has no such call.
  virtual bool enableNonClientDpiScaling(WindowHandle window) = 0;
  // The immersive dark-mode title-bar attribute.
  virtual bool setDarkTitleBar(WindowHandle window, bool dark) = 0;

  // Runs the loop until postQuitMessage; answers its code. A quit posted before the loop
  // starts ends it at once.
  virtual int runMessageLoop() = 0;
  virtual void postQuitMessage(int code) = 0;
};

}  // namespace korvel::platform::win

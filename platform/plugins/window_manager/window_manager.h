#pragma once

// WindowManager: the app's control of its main window.
//
//   windows->show(); windows->hide(); windows->focus(); windows->restore(); windows->minimize();
//   windows->setSkipTaskbar(true);          // no taskbar entry (the app lives in the tray)
//   windows->setPreventClose(true);         // a close then only reports WindowEvent::close
//   windows->setListener([](WindowEvent e) { if (e == WindowEvent::close) ...; });
//   windows->destroy();                     // closes for good, whatever preventClose says

#include <functional>

#include "platform/toolkit/async/future.h"

namespace korvel::plugins {

enum class WindowEvent { close, focus, blur, show, hide, minimize, restore };

class WindowManager {
 public:
  using Listener = std::function<void(WindowEvent)>;

  virtual ~WindowManager() = default;

  virtual toolkit::async::Future<void> show() = 0;
  virtual toolkit::async::Future<void> hide() = 0;
  virtual toolkit::async::Future<void> focus() = 0;
  virtual toolkit::async::Future<void> restore() = 0;
  virtual toolkit::async::Future<void> minimize() = 0;
  virtual toolkit::async::Future<bool> isVisible() = 0;
  virtual toolkit::async::Future<bool> isFocused() = 0;
  virtual toolkit::async::Future<bool> isMinimized() = 0;
  virtual toolkit::async::Future<void> setSkipTaskbar(bool skip) = 0;
  virtual toolkit::async::Future<void> setPreventClose(bool prevent) = 0;
  virtual toolkit::async::Future<bool> isPreventClose() = 0;
  // A close request, as from the title bar's close button.
  virtual toolkit::async::Future<void> close() = 0;
  virtual toolkit::async::Future<void> destroy() = 0;
  virtual void setListener(Listener listener) = 0;
};

}  // namespace korvel::plugins

#pragma once

// SimWindowManager: the main window's state in memory, with the events a real window
// reports. The window starts hidden (the host shows it after the first frame). A close while
// preventClose is set only reports WindowEvent::close; otherwise the window hides and is
// destroyed. userClose() is the user pressing the close button.

#include "platform/plugins/common/event_listener.h"
#include "platform/plugins/window_manager/window_manager.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::plugins {

struct SimWindowState {
  bool visible = false;
  bool focused = false;
  bool minimized = false;
  bool skipTaskbar = false;
  bool preventClose = false;
  bool destroyed = false;
  friend bool operator==(const SimWindowState&, const SimWindowState&) = default;
};

class SimWindowManager final : public WindowManager {
 public:
  explicit SimWindowManager(toolkit::async::Executor& executor) : _executor(executor), _events(executor) {}

  toolkit::async::Future<void> show() override;
  toolkit::async::Future<void> hide() override;
  toolkit::async::Future<void> focus() override;
  toolkit::async::Future<void> restore() override;
  toolkit::async::Future<void> minimize() override;
  toolkit::async::Future<bool> isVisible() override;
  toolkit::async::Future<bool> isFocused() override;
  toolkit::async::Future<bool> isMinimized() override;
  toolkit::async::Future<void> setSkipTaskbar(bool skip) override;
  toolkit::async::Future<void> setPreventClose(bool prevent) override;
  toolkit::async::Future<bool> isPreventClose() override;
  toolkit::async::Future<void> close() override;
  toolkit::async::Future<void> destroy() override;
  void setListener(Listener listener) override { _events.set(std::move(listener)); }

  const SimWindowState& state() const { return _state; }
  void userClose() { requestClose(); }

 private:
  void requestClose();
  void setVisible(bool visible);
  void setFocused(bool focused);

  toolkit::async::Executor& _executor;
  EventListener<WindowEvent> _events;
  SimWindowState _state;
};

}  // namespace korvel::plugins

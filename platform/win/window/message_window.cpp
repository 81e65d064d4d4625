#include "platform/win/window/message_window.h"

#include <atomic>

namespace korvel::platform::win {

// Shared with every queued call, so a call queued before destroy() sees it and a call that
// runs after the window object is gone touches nothing of it.
struct MessageWindow::State {
  std::atomic<bool> open{true};
};

std::unique_ptr<MessageWindow> MessageWindow::create(toolkit::async::Executor& executor, std::string className) {
  return std::unique_ptr<MessageWindow>(new MessageWindow(executor, std::move(className)));
}

MessageWindow::MessageWindow(toolkit::async::Executor& executor, std::string className)
    : _executor(executor), _className(std::move(className)), _state(std::make_shared<State>()) {}

MessageWindow::~MessageWindow() { destroy(); }

bool MessageWindow::post(std::function<void()> fn) {
  if (!_state->open.load()) {
    return false;
  }
  _executor.post([state = _state, fn = std::move(fn)] {
    if (state->open.load()) {
      fn();
    }
  });
  return true;
}

void MessageWindow::destroy() { _state->open.store(false); }

bool MessageWindow::destroyed() const { return !_state->open.load(); }

}  // namespace korvel::platform::win

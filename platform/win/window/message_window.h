#pragma once

// MessageWindow: a hidden message-only window of a class name. Worker threads post work to
// it and the work runs on the UI thread, in posting order; this is how slow runner work
// (pipe readers, the installed-programs scan, bridge workers) hands results back, because
// channel replies are sent only on the UI thread.
//
//   auto window = MessageWindow::create(executor, "KorvelVPNCliPipeServer");
//   std::thread([&] { window->post([] { /* on the UI thread */ }); }).detach();
//   window->destroy();   // later posts answer false; queued ones are dropped
//
// On Linux the UI thread's executor is the window system (QtExecutor in the program,
// VirtualExecutor in tests). destroy() may be called from the UI thread only; post() from
// any thread, also while or after the window is destroyed.

#include <functional>
#include <memory>
#include <string>

#include "platform/toolkit/async/executor.h"

namespace korvel::platform::win {

class MessageWindow {
 public:
  static std::unique_ptr<MessageWindow> create(toolkit::async::Executor& executor, std::string className);

  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  const std::string& className() const { return _className; }

  // Queues fn for the UI thread; false (and fn dropped) once the window is destroyed.
  bool post(std::function<void()> fn);
  // Ends the window: nothing posted runs afterwards, even what was already queued.
  void destroy();
  bool destroyed() const;

 private:
  struct State;
  MessageWindow(toolkit::async::Executor& executor, std::string className);

  toolkit::async::Executor& _executor;
  std::string _className;
  std::shared_ptr<State> _state;
};

}  // namespace korvel::platform::win

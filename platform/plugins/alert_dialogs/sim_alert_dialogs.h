#pragma once

// SimAlertDialogs: records each alert and leaves it open until answered, like a user who
// has not clicked yet; answer() presses a button (or dismisses with nothing). With an
// automatic answer set, every alert is answered with it at once.

#include <deque>
#include <optional>

#include "platform/plugins/alert_dialogs/alert_dialogs.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::plugins {

class SimAlertDialogs final : public AlertDialogs {
 public:
  explicit SimAlertDialogs(toolkit::async::Executor& executor) : _executor(executor) {}

  toolkit::async::Future<std::optional<int>> showAlert(AlertRequest request) override;

  // Every alert shown so far, in order.
  const std::vector<AlertRequest>& shown() const { return _shown; }
  std::size_t openAlerts() const { return _open.size(); }
  // Answers the oldest open alert; false when none is open.
  bool answer(std::optional<int> button);
  void setAutomaticAnswer(std::optional<std::optional<int>> answer) { _automatic = answer; }

 private:
  toolkit::async::Executor& _executor;
  std::vector<AlertRequest> _shown;
  std::deque<toolkit::async::Completer<std::optional<int>>> _open;
  std::optional<std::optional<int>> _automatic;
};

}  // namespace korvel::plugins

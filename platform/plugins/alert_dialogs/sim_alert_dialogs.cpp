/*
 * Simulates message boxes: showAlert() records the request and queues its completer, and answer()
 * settles the oldest one.
 */
#include "platform/plugins/alert_dialogs/sim_alert_dialogs.h"

#include "platform/plugins/common/answer.h"

namespace korvel::plugins {

toolkit::async::Future<std::optional<int>> SimAlertDialogs::showAlert(AlertRequest request) {
  _shown.push_back(std::move(request));
  // The outer optional says whether to answer at once, the inner one what; an automatic dismissal
  // is therefore a set value holding none.
  if (_automatic) return answerWith(_executor, *_automatic);
  toolkit::async::Completer<std::optional<int>> done(_executor);
  _open.push_back(done);
  return done.future();
}

bool SimAlertDialogs::answer(std::optional<int> button) {
  if (_open.empty()) return false;
  toolkit::async::Completer<std::optional<int>> done = std::move(_open.front());
  // Removed before completing, so the queue already counts this alert as closed.
  _open.pop_front();
  done.complete(button);
  return true;
}

}  // namespace korvel::plugins

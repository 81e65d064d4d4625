/*
 * Plays the save dialog for tests and chooses the real port for the Linux program. In the sim,
 * show() records the request and either schedules the oldest scripted answer on the virtual clock
 * or queues the callback until answerOpen() takes it. One mutex guards the scripted answers, the
 * open callbacks and the recorded requests.
 */
#include "platform/win/dialogs/sim_save_dialog.h"

#include "lib/log/log.h"
#include "platform/win/dialogs/portal_save_dialog.h"
#include "platform/win/dialogs/toolkit_save_dialog.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win {
namespace sim {

void SimSaveDialogs::script(SaveDialogAnswer answer) {
  std::lock_guard lock(_mutex);
  _scripted.push_back(std::move(answer));
}

bool SimSaveDialogs::answerOpen(SaveDialogAnswer answer) {
  SaveDialogPort::AnswerCallback callback;
  {
    std::lock_guard lock(_mutex);
    if (_open.empty()) {
      return false;
    }
    callback = std::move(_open.front());
    _open.pop_front();
  }
  // Called after the lock is released: a callback that shows another dialog would otherwise
  // deadlock on the mutex.
  callback(std::move(answer));
  return true;
}

std::size_t SimSaveDialogs::openCount() const {
  std::lock_guard lock(_mutex);
  return _open.size();
}

std::vector<SaveDialogRequest> SimSaveDialogs::shown() const {
  std::lock_guard lock(_mutex);
  return _shown;
}

void SimSaveDialogs::show(const SaveDialogRequest& request, SaveDialogPort::AnswerCallback onAnswer) {
  std::lock_guard lock(_mutex);
  _shown.push_back(request);
  // The script is consulted only now: an answer scripted later goes to a later dialog, not to one
  // already open.
  if (_scripted.empty()) {
    _open.push_back(std::move(onAnswer));
    return;
  }
  // The user answers "later": on the clock's next run, never inside show().
  _host.clock().scheduleAfter(time::Duration::zero(),
                              [answer = std::move(_scripted.front()), onAnswer = std::move(onAnswer)] {
                                onAnswer(answer);
                              });
  // The front answer was moved out above; popping its shell lets the next dialog get the next
  // answer.
  _scripted.pop_front();
}

}  // namespace sim

namespace {

class SimSaveDialogPort final : public SaveDialogPort {
 public:
  explicit SimSaveDialogPort(sim::SimSaveDialogs& dialogs) : _dialogs(dialogs) {}
  void show(const SaveDialogRequest& request, AnswerCallback onAnswer) override {
    _dialogs.show(request, std::move(onAnswer));
  }

 private:
  sim::SimSaveDialogs& _dialogs;
};

}  // namespace

std::unique_ptr<SaveDialogPort> makeSimSaveDialogPort(sim::SimHost& host) {
  return std::make_unique<SimSaveDialogPort>(host.facet<sim::SimSaveDialogs>());
}

std::unique_ptr<SaveDialogPort> makeLinuxSaveDialogPort(toolkit::async::Executor& uiThread,
                                                        const std::string& busAddress) {
  // The choice is made once, when the port is made; a portal that starts later is not picked up by
  // this port.
  if (auto portal = makePortalSaveDialogPort(uiThread, busAddress)) return portal;
  log::info("dialogs", "no desktop portal runs: the save dialog is drawn in the program's window");
  return makeToolkitSaveDialogPort(uiThread);
}

}  // namespace korvel::platform::win

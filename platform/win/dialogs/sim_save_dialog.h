#pragma once

// SimSaveDialogs: the simulated save dialog, a facet of the shared SimHost, scripted by the
// test. A scripted answer is given on the host's virtual clock (the next runUntilIdle or
// advance on the test's thread); a dialog with no scripted answer stays open until the test
// answers it.
//
//   auto& dialogs = host.facet<SimSaveDialogs>();
//   dialogs.script(SaveDialogAnswer::chosen("C:\\Users\\alice\\report.txt"));
//   ... or, once a dialog is open:
//   dialogs.answerOpen(SaveDialogAnswer::cancelled());

#include <deque>
#include <mutex>
#include <vector>

#include "platform/win/dialogs/save_dialog_port.h"

namespace korvel::platform::win::sim {

class SimSaveDialogs {
 public:
  explicit SimSaveDialogs(SimHost& host) : _host(host) {}

  // The answer of the next dialog shown (in order, one per dialog).
  void script(SaveDialogAnswer answer);
  // Answers the oldest open dialog now, on the calling thread; false when none is open.
  bool answerOpen(SaveDialogAnswer answer);
  std::size_t openCount() const;
  // Every request shown so far.
  std::vector<SaveDialogRequest> shown() const;

  void show(const SaveDialogRequest& request, SaveDialogPort::AnswerCallback onAnswer);

 private:
  SimHost& _host;
  mutable std::mutex _mutex;
  std::deque<SaveDialogAnswer> _scripted;
  std::deque<SaveDialogPort::AnswerCallback> _open;
  std::vector<SaveDialogRequest> _shown;
};

}  // namespace korvel::platform::win::sim

#pragma once

// What the history export button needs of the assistant's conversation (the app's
// ZelController answers it): the conversation's generation, which a clear or an account
// change raises; whether an operation is running; the export itself; and a way to hear of
// changes.
//
//   class ZelController : public ChangeNotifier, public ZelHistoryExportSource { ... };
//   ZelHistoryExportButton::create({.source = &zelController()});

#include <functional>
#include <string>

#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class ZelHistoryExportSource {
 public:
  virtual ~ZelHistoryExportSource() = default;

  virtual int generation() const = 0;
  virtual bool busy() const = 0;
  // The export document (collectZelHistoryExport); fails with ZelFormatException
  // "zel_unavailable" or "zel_sign_in".
  virtual toolkit::async::Future<std::string> exportHistory() = 0;
  // Calls `changed` after every change of the state above, until the handle goes.
  virtual toolkit::async::ListenerHandle listen(std::function<void()> changed) = 0;
};

}  // namespace korvel::app

#pragma once

// TrialAtCheckout: whether checkout may still offer a trial, as the account info said for
// the current account revision. `allowed` is false only while a refusal is recorded for
// the current revision; `changes` grows by one whenever `allowed` flips on a record.
//
//   TrialAtCheckout::instance().record(info.trialAtCheckout(), revision);
//   if (TrialAtCheckout::instance().allowed()) showTrial();
//   TrialAtCheckout::instance().changes().addListener(reselect);

#include <optional>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

class TrialAtCheckout {
 public:
  static TrialAtCheckout& instance();

  // Ignored unless accountRevision is the current account revision.
  void record(bool allowed, int accountRevision);
  bool allowed() const;
  // A verdict is stored for the current account revision.
  bool known() const;
  // The verdict comes with the account info: completes at once.
  toolkit::async::Future<void> ensureKnown() const { return toolkit::async::makeReadyFuture(); }
  toolkit::async::ValueNotifier<int>& changes() { return _changes; }

  // Forgets the verdict (tests, a new world).
  void reset();

 private:
  TrialAtCheckout() = default;

  std::optional<bool> _verdict;
  std::optional<int> _revision;
  toolkit::async::ValueNotifier<int> _changes{0};
};

}  // namespace korvel::app

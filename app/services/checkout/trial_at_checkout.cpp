/*
 * Keeps one verdict for the whole process together with the account revision it belongs to. A
 * moved revision outdates the verdict without clearing it, and a missing or outdated verdict
 * counts as allowed. Listeners hear of flips because record() compares allowed() before and after
 * storing.
 */
#include "app/services/checkout/trial_at_checkout.h"

#include "app/services/api/my_api.h"

namespace korvel::app {

namespace {

int currentRevision() { return MyAPI::accountRevision().value(); }

}  // namespace

TrialAtCheckout& TrialAtCheckout::instance() {
  static auto* trial = new TrialAtCheckout();
  return *trial;
}

void TrialAtCheckout::record(bool allowed_, int accountRevision) {
  // An answer fetched under an earlier revision is dropped, or one account's refusal would be
  // stored for the next.
  if (accountRevision != currentRevision()) return;
  const bool before = allowed();
  _verdict = allowed_;
  _revision = accountRevision;
  if (allowed() != before) _changes.setValue(_changes.value() + 1);
}

// An empty verdict does not equal false, so nothing recorded means allowed.
bool TrialAtCheckout::allowed() const { return !(_verdict == false && _revision == currentRevision()); }

bool TrialAtCheckout::known() const { return _verdict.has_value() && _revision == currentRevision(); }

void TrialAtCheckout::reset() {
  _verdict.reset();
  _revision.reset();
  _changes.setValue(0);
}

}  // namespace korvel::app

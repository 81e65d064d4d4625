/*
 * Keeps one process-wide record of the last seen owner and account revision, and turns revision
 * notifications into reminder account changes. The first capture or addListener starts the
 * tracking; from then on a revision move runs changed, which updates the record and, if the
 * account differs, raises the generation and calls the listeners. Scopes compare their captured
 * values with the live token, the live revision and that generation.
 */
#include "app/services/notifications/scope/reminder_account.h"

#include <vector>

#include "app/services/api/my_api.h"
#include "lib/text/percent_encoding.h"
#include "platform/toolkit/async/change_notifier.h"

namespace korvel::app {

namespace {

struct Tracking {
  // The listener on the API client's account revision, once tracking started.
  toolkit::async::ListenerHandle listening;
  std::string owner;
  int accountRevision = 0;
  int generation = 0;
  std::vector<std::function<void()>> listeners;
};

Tracking& tracking() {
  static auto* state = new Tracking;  // never freed: the revision listener outlives static destruction
  return *state;
}

std::string currentOwner() { return MyAPI::_accessTokenOwner(MyAPI::accessToken); }

void changed() {
  Tracking& t = tracking();
  const std::string owner = currentOwner();
  const int revision = MyAPI::accountRevision().value();
  // With acc-1 before and after, a move from revision 4 to 5 is no change; with an empty owner on
  // both sides the same move is one.
  const bool accountChanged = owner != t.owner || (owner.empty() && revision != t.accountRevision);
  t.owner = owner;
  t.accountRevision = revision;
  if (!accountChanged) return;
  // Raised before the listeners run, so a scope captured inside a listener already carries the new
  // generation.
  ++t.generation;
  // A listener may add another; that one hears the next change.
  const std::vector<std::function<void()>> listeners = t.listeners;
  for (const auto& listener : listeners) listener();
}

void ensure() {
  Tracking& t = tracking();
  if (t.listening) return;
  // Recorded before listening, so the first notification is compared with the state at the start,
  // not with an empty owner and revision 0.
  t.owner = currentOwner();
  t.accountRevision = MyAPI::accountRevision().value();
  t.listening = MyAPI::accountRevision().addScopedListener(changed);
}

}  // namespace

bool ReminderAccountScope::isCurrent() const {
  return _accountRevision == MyAPI::accountRevision().value() && _owner == currentOwner() &&
         _generation == ReminderAccount::generation();
}

bool ReminderAccountScope::mayStore() const { return !_owner.empty() && isCurrent(); }

std::string ReminderAccountScope::key(std::string_view base) const {
  return std::string(base) + ".owner." + text::percentEncodeComponent(_owner);
}

ReminderAccountScope ReminderAccount::capture() {
  ensure();
  return ReminderAccountScope(currentOwner(), MyAPI::accountRevision().value(), tracking().generation);
}

void ReminderAccount::addListener(std::function<void()> listener) {
  ensure();
  tracking().listeners.push_back(std::move(listener));
}

int ReminderAccount::generation() { return tracking().generation; }

void ReminderAccount::reset() {
  // ensure returns early while a handle is held, so it has to be dropped first.
  tracking().listening.reset();
  ensure();
}

}  // namespace korvel::app

#pragma once

// AppleSignInFlow: the authentication attempt a sign-in or sign-up screen owns. The screen
// keeps one as a member, begins an attempt for each sign-in it runs, and ends the busy state
// only for the attempt it began last.
//
//   AppleSignInFlow _flow{[this] { return _busy && mounted(); }, [this] { setState([this] { _busy = false; }); }};
//   AuthenticationAttempt attempt = _flow.beginOwnedAuthAttempt();
//   DataOrFailure<> r = co_await AuthCalls::signIn(attempt, email, password);
//   if (!mounted() || !attempt.isCurrent()) { _flow.finishOwnedAuthAttempt(attempt); co_return; }
//   ...
//   return _flow.guardAuthRoute(content);   // in build()
//   _flow.dispose();                          // in dispose()
//
// Leaving the screen cancels an attempt that has not committed; a committed one keeps its
// session. Runs on the app's event loop.

#include <functional>
#include <optional>

#include "app/services/api/my_api.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class AppleSignInFlow {
 public:
  // busyAndShown: the screen is still shown and its busy flag is set. endBusy: clears the
  // busy flag and redraws.
  AppleSignInFlow(std::function<bool()> busyAndShown, std::function<void()> endBusy);

  // Cancels the owned attempt, if any, begins a new one and owns it.
  AuthenticationAttempt beginOwnedAuthAttempt();
  // Ends the busy state when `attempt` is still the owned one and the screen is shown and
  // busy; a result of an older attempt never ends the busy state of a newer one.
  void finishOwnedAuthAttempt(const AuthenticationAttempt& attempt);
  // The screen's content in a pop guard: when the route is actually popped the owned
  // attempt is cancelled.
  toolkit::ui::WidgetPtr guardAuthRoute(toolkit::ui::WidgetPtr content);
  // Cancels the owned attempt, if any.
  void dispose();

  const std::optional<AuthenticationAttempt>& ownedAttempt() const { return _owned; }

 private:
  std::function<bool()> _busyAndShown;
  std::function<void()> _endBusy;
  std::optional<AuthenticationAttempt> _owned;
};

}  // namespace korvel::app

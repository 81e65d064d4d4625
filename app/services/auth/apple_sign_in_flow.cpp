#include "app/services/auth/apple_sign_in_flow.h"

#include <utility>

#include "platform/toolkit/ui/widgets/navigation/pop_scope.h"

namespace korvel::app {

AppleSignInFlow::AppleSignInFlow(std::function<bool()> busyAndShown, std::function<void()> endBusy)
    : _busyAndShown(std::move(busyAndShown)), _endBusy(std::move(endBusy)) {}

AuthenticationAttempt AppleSignInFlow::beginOwnedAuthAttempt() {
  if (_owned) _owned->cancel();
  AuthenticationAttempt attempt = MyAPI::beginAuthenticationAttempt();
  _owned = attempt;
  return attempt;
}

void AppleSignInFlow::finishOwnedAuthAttempt(const AuthenticationAttempt& attempt) {
  if (!_owned || !(*_owned == attempt)) return;
  if (_busyAndShown && _busyAndShown() && _endBusy) _endBusy();
}

toolkit::ui::WidgetPtr AppleSignInFlow::guardAuthRoute(toolkit::ui::WidgetPtr content) {
  // The flow outlives the guard: both belong to the screen's state.
  return toolkit::ui::PopScope::create({.canPop = true,
                                        .onPopInvoked =
                                            [this](bool didPop) {
                                              if (didPop && _owned) _owned->cancel();
                                            },
                                        .child = std::move(content)});
}

void AppleSignInFlow::dispose() {
  if (_owned) _owned->cancel();
}

}  // namespace korvel::app

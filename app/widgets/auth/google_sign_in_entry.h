#pragma once

// runGoogleSignIn: the Google button's flow on the sign-in and sign-up screens. It begins the
// screen's owned attempt, signs in through the user's browser (GoogleSignInDesktop), hands
// the code to the backend (MyAPI::googleDesktopAuth, which commits the tokens for the
// attempt) and tells the screen the outcome through its callbacks. After every wait it
// stops quietly once the screen is gone or the attempt is no longer current (the screen's
// busy state then ends through finishOwnedAuthAttempt).
//
//   runGoogleSignIn({.liveContext = [weak] { ... the state's context while mounted ... },
//                    .flow = &_flow, .failureEvent = "login_failed",
//                    .setBusy = ..., .showError = ..., .clearError = ...,
//                    .signedIn = [this] { close(); }});
//
// A browser sign-in that gave no code (not opened, declined, timed out) records the failure
// event with the reason "canceled" and shows nothing; a refused exchange records its code
// and shows its message; an error that escapes shows an error dialog titled
// "Google Sign In Error" and records the error's type name.

#include <functional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

class AppleSignInFlow;

struct GoogleSignInScreen {
  // The screen's context while it is shown, else null. Tested after every wait before
  // anything below is touched: they live as long as the screen.
  std::function<toolkit::ui::BuildContext*()> liveContext;
  // The screen's owned attempt.
  AppleSignInFlow* flow = nullptr;
  // "login_failed" or "signup_failed".
  std::string failureEvent;
  std::function<void(bool busy)> setBusy;
  std::function<void(std::string error)> showError;
  std::function<void()> clearError;
  // The sign-in was committed: the screen closes with true.
  std::function<void()> signedIn;
};

// Starts the flow (the screen is shown and not busy: the caller tests that).
void runGoogleSignIn(GoogleSignInScreen screen);

}  // namespace korvel::app

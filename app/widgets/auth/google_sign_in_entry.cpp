/*
 * Runs one Google sign-in as a detached coroutine: the browser step yields a code, the backend
 * exchange commits it, and the screen hears of the outcome through its callbacks. After each wait
 * the flow tests the screen and the attempt again, since either may have ended meanwhile. Errors
 * thrown on the way are caught and handled after the try block, under the same two tests.
 */
#include "app/widgets/auth/google_sign_in_entry.h"

#include <exception>
#include <optional>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/auth/apple_sign_in_flow.h"
#include "app/services/google_sign_in/google_sign_in_desktop.h"
#include "app/widgets/auth/auth_events.h"
#include "app/widgets/dialogs.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kMethod = "google";

// The screen is still shown and the attempt still its current one.
bool live(const GoogleSignInScreen& screen, const AuthenticationAttempt& attempt) {
  return screen.liveContext() != nullptr && attempt.isCurrent();
}

// Both parameters are taken by value so that they live in the coroutine's frame across the waits,
// after runGoogleSignIn has returned.
Task<> flowTask(GoogleSignInScreen screen, AuthenticationAttempt attempt) {
  std::exception_ptr escaped;
  try {
    const GoogleSignInDesktop google(GoogleSignInSettings::current().clientId);
    Future<std::optional<GoogleSignInDesktopResult>> browsing = google.signIn();
    const std::optional<GoogleSignInDesktopResult> browser = co_await browsing;
    if (!live(screen, attempt)) {
      // With the screen gone, its flow pointer must not be touched. With the screen still there,
      // it is the attempt that was superseded, and the flow is told so.
      if (screen.liveContext()) screen.flow->finishOwnedAuthAttempt(attempt);
      co_return;
    }
    if (!browser) {
      AuthEvents::failed(screen.failureEvent, kMethod, "canceled");
      screen.setBusy(false);
      co_return;
    }
    Future<DataOrFailure<>> exchanging =
        MyAPI::googleDesktopAuth(attempt, browser->code, browser->codeVerifier, browser->redirectUri);
    const DataOrFailure<> result = co_await exchanging;
    if (!live(screen, attempt)) {
      if (screen.liveContext()) screen.flow->finishOwnedAuthAttempt(attempt);
      co_return;
    }
    if (result.isSuccess()) {
      // The busy state is cleared before signedIn, because that callback closes the screen.
      attempt.complete();
      screen.setBusy(false);
      screen.signedIn();
      co_return;
    }
    // A failure without a code passes an empty reason, which is sent as "unknown".
    AuthEvents::failed(screen.failureEvent, kMethod, result.code().value_or(""));
    screen.showError(result.message().value_or(""));
    screen.setBusy(false);
    co_return;
  } catch (...) {
    escaped = std::current_exception();
  }
  ui::BuildContext* context = screen.liveContext();
  if (context == nullptr) co_return;
  if (!attempt.isCurrent()) {
    screen.flow->finishOwnedAuthAttempt(attempt);
    co_return;
  }
  // The full description goes to the debug log only; the event and the dialog carry just the type
  // name.
  log::debug("LOGIN", "Google sign-in failed: " + toolkit::async::describe(escaped));
  AuthEvents::failed(screen.failureEvent, kMethod, toolkit::async::typeNameOf(escaped));
  screen.setBusy(false);
  showAppConfirmDialog(*context, {.title = "Google Sign In Error",
                                  .message = "Unexpected error occurred.\n\nError: " + toolkit::async::typeNameOf(escaped) +
                                             "\n\nPlease try again or contact support.",
                                  .confirmText = "OK",
                                  .showCancel = false})
      .ignore();
}

}  // namespace

void runGoogleSignIn(GoogleSignInScreen screen) {
  // The flow pointer is used unchecked here, so the caller must have set it.
  AuthenticationAttempt attempt = screen.flow->beginOwnedAuthAttempt();
  screen.clearError();
  screen.setBusy(true);
  flowTask(std::move(screen), std::move(attempt)).ignore();
}

}  // namespace korvel::app

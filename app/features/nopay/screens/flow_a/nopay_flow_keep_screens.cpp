/*
 * Binds the keep flow's screen callbacks to the test drive's sheets and pages. The lambdas share
 * one engine through their captured shared_ptr, and the two sheet callbacks hand over to
 * coroutines that wait for the answer and translate it. The sign-in page step does not wait: it
 * returns a future that is already complete.
 */
#include "app/features/nopay/screens/flow_a/nopay_flow_keep_screens.h"

#include <utility>

#include "app/features/nopay/screens/sheets/nopay_other_account_sheet.h"
#include "app/features/nopay/screens/yours/nopay_yours_page.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

namespace {

// The engine is taken by value so the coroutine frame owns it while the sheet is open; the context
// is only a reference and has to outlive the wait.
async::Task<bool> otherAccountTask(ui::BuildContext& context, std::shared_ptr<NopayEngine> engine) {
  const NopayOtherAccountAction action = co_await showNopayOtherAccount(context, std::move(engine));
  co_return action == NopayOtherAccountAction::signin;
}

async::Task<std::optional<NopaySignInMethod>> signInSheetTask(ui::BuildContext& context,
                                                              std::shared_ptr<NopayEngine> engine,
                                                              std::optional<NopaySigninCopy> copy,
                                                              NpRegisterReason reason) {
  const std::optional<NopaySigninChoice> choice =
      co_await showNopaySignin(context, std::move(engine), std::move(copy), reason);
  // A sheet closed without a choice stays nullopt and is not mapped to a method.
  if (!choice) co_return std::nullopt;
  co_return nopaySignInMethodFor(*choice);
}

}  // namespace

NopaySignInMethod nopaySignInMethodFor(NopaySigninChoice choice) {
  switch (choice) {
    case NopaySigninChoice::google:
      return NopaySignInMethod::google;
    case NopaySigninChoice::email:
      return NopaySignInMethod::emailSignup;
    case NopaySigninChoice::login:
      break;
  }
  // Login leaves the switch by break and lands here, so a value outside the listed cases also
  // becomes the email login.
  return NopaySignInMethod::emailLogin;
}

NopayKeepScreens nopayFlowKeepScreens(std::shared_ptr<NopayEngine> engine, NopayHomeCallbacks callbacks,
                                      NopaySigninCopyProvider copy) {
  return NopayKeepScreens{
      .otherAccount = [engine](ui::BuildContext& context) -> async::Future<bool> {
        return otherAccountTask(context, engine);
      },
      .signInSheet = [engine, copy = std::move(copy)](ui::BuildContext& context,
                                                      NpRegisterReason reason) -> async::Future<std::optional<NopaySignInMethod>> {
        // The provider is called at each opening, not when the screens are built; an empty
        // std::function must be tested first, since calling it would throw.
        return signInSheetTask(context, engine, copy ? copy() : std::nullopt, reason);
      },
      .signInPage = [open = callbacks.openSignIn](ui::BuildContext&, NopaySignInMethod method) -> async::Future<void> {
        if (open) open(method == NopaySignInMethod::emailSignup);
        return async::makeReadyFuture();
      },
      .yoursPage = [engine](ui::BuildContext& context, const NopayOrderPlan& plan, bool connected,
                            bool homeDirect) -> async::Future<void> {
        return showNopayYoursPage(context, engine, plan, connected, homeDirect);
      },
  };
}

}  // namespace korvel::app

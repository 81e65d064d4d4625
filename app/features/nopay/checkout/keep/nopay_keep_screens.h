#pragma once

// NopayKeepScreens: the test drive's own screens the keep-and-buy flow shows on its way —
// the sheet for a test drive that belongs to another account, the sign-in sheet and its
// pages, and the page that greets the bought service. The screens are made elsewhere; an
// empty one counts as dismissed (no choice, nothing shown).
//
//   NopayKeepScreens screens{.otherAccount = showOtherAccountSheet};

#include <functional>
#include <optional>
#include <string>

#include "app/features/nopay/models/enums/nopay_ui_words.h"
#include "app/features/nopay/price/nopay_order_plan.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

// The sign-in methods of the sign-in sheet.
enum class NopaySignInMethod { emailLogin, emailSignup, google, apple };

// "email_login", "email_signup", "google", "apple".
std::string_view wireName(NopaySignInMethod method);

struct NopayKeepScreens {
  // The other-account sheet: true when the user chose to sign in.
  std::function<toolkit::async::Future<bool>(toolkit::ui::BuildContext&)> otherAccount;
  // The sign-in sheet: the chosen method, none when dismissed.
  std::function<toolkit::async::Future<std::optional<NopaySignInMethod>>(toolkit::ui::BuildContext&,
                                                                       NpRegisterReason)>
      signInSheet;
  // Pushes the sign-in or sign-up page for the method; completes when it closes.
  std::function<toolkit::async::Future<void>(toolkit::ui::BuildContext&, NopaySignInMethod)> signInPage;
  // The page greeting the bought service (plan, connected, home direct); completes when it closes.
  std::function<toolkit::async::Future<void>(toolkit::ui::BuildContext&, const NopayOrderPlan&, bool connected,
                                             bool homeDirect)>
      yoursPage;
};

}  // namespace korvel::app

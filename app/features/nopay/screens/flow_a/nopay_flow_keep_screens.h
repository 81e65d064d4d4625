#pragma once

// The test drive's own screens as the keep-and-buy flow shows them: the other-account sheet,
// the sign-in sheet, the sign-in page of the home page and the page greeting the bought
// service. The sheets' answers become what the keep flow expects (sign in or not; the chosen
// sign-in method).
//
//   NopayKeepFlow::Inputs in{.engine = engine, .screens = nopayFlowKeepScreens(engine, callbacks)};

#include <functional>
#include <memory>
#include <optional>

#include "app/features/nopay/checkout/keep/nopay_keep_screens.h"
#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/home/callbacks/nopay_home_callbacks.h"
#include "app/features/nopay/screens/sheets/nopay_signin_sheet.h"

namespace korvel::app {

// The sign-in sheet's texts of a flow that has its own; empty (or none): the sheet's own.
using NopaySigninCopyProvider = std::function<std::optional<NopaySigninCopy>()>;

// Sign-in pages open through the home page's sign-in opener (the sign-up side for the email
// sign-up method). The opener does not tell when its page closes, so the page step completes
// as soon as the page was opened.
NopayKeepScreens nopayFlowKeepScreens(std::shared_ptr<NopayEngine> engine, NopayHomeCallbacks callbacks,
                                      NopaySigninCopyProvider copy = {});

// The sign-in sheet's choice as the keep flow's sign-in method.
NopaySignInMethod nopaySignInMethodFor(NopaySigninChoice choice);

}  // namespace korvel::app

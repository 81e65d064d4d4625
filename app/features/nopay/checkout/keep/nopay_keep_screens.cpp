/*
 * Gives each sign-in method its fixed wire word; a value outside the enum falls out of the switch
 * as email_login.
 */
#include "app/features/nopay/checkout/keep/nopay_keep_screens.h"

namespace korvel::app {

std::string_view wireName(NopaySignInMethod method) {
  switch (method) {
    case NopaySignInMethod::emailLogin: return "email_login";
    case NopaySignInMethod::emailSignup: return "email_signup";
    case NopaySignInMethod::google: return "google";
    case NopaySignInMethod::apple: return "apple";
  }
  return "email_login";
}

}  // namespace korvel::app

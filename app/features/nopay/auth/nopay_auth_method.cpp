#include "app/features/nopay/auth/nopay_auth_method.h"

namespace korvel::app {

std::string_view wireName(NopayAuthMethod method) {
  switch (method) {
    case NopayAuthMethod::apple:
      return "apple";
    case NopayAuthMethod::google:
      return "google";
    case NopayAuthMethod::emailSignup:
      return "email_signup";
    case NopayAuthMethod::emailLogin:
      return "email_login";
  }
  return "email_login";
}

}  // namespace korvel::app

#pragma once

// NopayAuthMethod: the kind of a sign-in or sign-up request, with its wire word.

#include <optional>
#include <string_view>

namespace korvel::app {

enum class NopayAuthMethod { apple, google, emailSignup, emailLogin };

// "apple", "google", "email_signup", "email_login".
std::string_view wireName(NopayAuthMethod method);

}  // namespace korvel::app

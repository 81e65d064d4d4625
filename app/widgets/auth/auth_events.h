#pragma once

// The analytics of the sign-in, sign-up and password-reset screens: the screen view when a
// screen opens, and one failure event per refused or failed attempt with the method and the
// reason (a failure code, never a typed value). Also sent while signed out.
//
//   AuthEvents::screenView("login");
//   AuthEvents::failed("login_failed", "email", "short_password");
//
// A reason is sent as "unknown" when empty and cut to its first kMaxReasonLength
// characters when longer.

#include <cstddef>
#include <string>
#include <string_view>

namespace korvel::app {

class AuthEvents {
 public:
  static constexpr std::size_t kMaxReasonLength = 80;

  static void screenView(const std::string& screen);
  static void failed(const std::string& event, const std::string& method, std::string_view reason);
  // The reason as it is sent.
  static std::string reasonOf(std::string_view reason);
};

}  // namespace korvel::app

#pragma once

// The checks the sign-in and sign-up forms make before anything is sent: the e-mail shape
// (a local part of letters, digits and "._%+-", one "@", a domain of letters, digits, "."
// and "-" that ends in a dot and at least two letters) and the shortest password. The
// password-reset form makes only the simple test (an "@" and a "." somewhere).
//
//   std::string email(text::trim(field.text()));
//   if (!isEmailShape(email)) showError(tr("incorrect_email"));
//   if (!isAcceptablePassword(password)) showError(tr("password_must_be_at_least_6_characters_long"));

#include <cstddef>
#include <string_view>

namespace korvel::app {

inline constexpr std::size_t kMinPasswordLength = 6;

// Whether the (already trimmed) address has the forms' e-mail shape.
bool isEmailShape(std::string_view address);
// At least kMinPasswordLength characters (code points; the password is used as typed).
bool isAcceptablePassword(std::string_view password);
// The reset form's simple test: the address holds an "@" and a ".".
bool hasAtAndDot(std::string_view address);

}  // namespace korvel::app

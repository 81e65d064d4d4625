#include "app/widgets/auth/auth_form_rules.h"

#include "lib/text/ascii_class.h"
#include "lib/text/utf8.h"

namespace korvel::app {

namespace {

using text::isAsciiAlphanumeric;
using text::isAsciiLetter;

bool isLocalChar(char c) {
  return isAsciiAlphanumeric(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}
bool isDomainChar(char c) { return isAsciiAlphanumeric(c) || c == '.' || c == '-'; }

template <class Pred>
bool allOf(std::string_view text, Pred pred) {
  for (char c : text) {
    if (!pred(c)) return false;
  }
  return true;
}

}  // namespace

bool isEmailShape(std::string_view address) {
  // Neither part may hold an "@": there is exactly one.
  const std::size_t at = address.find('@');
  if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos) return false;
  const std::string_view local = address.substr(0, at);
  const std::string_view domain = address.substr(at + 1);
  if (local.empty() || !allOf(local, isLocalChar)) return false;
  if (!allOf(domain, isDomainChar)) return false;
  // The ending of letters holds no dot, so it can only follow the last one; something of
  // the domain stands before that dot.
  const std::size_t dot = domain.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view ending = domain.substr(dot + 1);
  return ending.size() >= 2 && allOf(ending, [](char c) { return isAsciiLetter(c); });
}

bool isAcceptablePassword(std::string_view password) {
  return text::codePointCount(password) >= kMinPasswordLength;
}

bool hasAtAndDot(std::string_view address) {
  return address.find('@') != std::string_view::npos && address.find('.') != std::string_view::npos;
}

}  // namespace korvel::app

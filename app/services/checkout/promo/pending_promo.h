#pragma once

// The one pending promo code that came in a link before any purchase screen was open, kept
// in the preferences under "pending_order_promo" in normal form so that the next purchase
// screen can fill its promo field with it.
//
//   co_await PromoLinks::consider(incomingLinkText);   // keeps the code the link carries
//   std::optional<std::string> code = co_await PromoLinks::pending();
//   co_await PromoLinks::clear();                      // the field was emptied, or paid
//
// Accepted texts: "promo=<code>" (read as the query of a link to the product's main web
// host); an https link to one of the product's own web hosts ("promo", else, for a path
// ending in "/account-page/order", "code"); a "korvelvpn" link with the host "order" or
// "buy" ("promo", else "code"). Texts over kMaxPromoLinkBytes bytes, or not UTF-8, carry no
// code. Preference errors are swallowed; a stored code is read back in normal form.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lib/text/url.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr const char* kPendingPromoPreference = "pending_order_promo";
inline constexpr std::size_t kMaxPromoLinkBytes = 2048;

class PromoLinks {
 public:
  // The text trimmed and upper-cased when it matches "^[A-Z0-9][A-Z0-9_-]{2,63}$".
  static std::optional<std::string> normalize(std::optional<std::string_view> text);
  // The promo code the text carries, in normal form.
  static std::optional<std::string> fromText(std::optional<std::string_view> text);
  // The promo code of a link already accepted as the caller's own: its "promo" in normal
  // form, else, when `codeToo`, its "code".
  static std::optional<std::string> fromLink(const text::Url& link, bool codeToo);

  static toolkit::async::Task<void> consider(std::optional<std::string> text);
  // Writes the normalised code; an invalid code changes nothing.
  static toolkit::async::Task<void> save(std::string code);
  static toolkit::async::Task<std::optional<std::string>> pending();
  static toolkit::async::Task<void> clear();
};

}  // namespace korvel::app

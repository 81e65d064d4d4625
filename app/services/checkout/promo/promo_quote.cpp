/*
 * Reads the backend's JSON about a promo code into values the screens can use: a quote for one
 * cart, a block that names the order holding the code, or a plain refusal code. The two parsers
 * differ in strictness. PromoQuote::fromJson throws on a missing amount or a wrong type, since its
 * numbers are prices, while PromoBlock::tryParse drops unusable members and returns none when
 * nothing useful is left. Expiry and remaining time are computed from promoWallNow unless the
 * caller passes the time in.
 */
#include "app/services/checkout/promo/promo_quote.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "app/services/api/my_api.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/text/trim.h"
#include "lib/time/iso8601.h"
#include "lib/time/micro_time.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/l10n/message_args.h"

namespace korvel::app {

namespace {

constexpr const char* kUnavailable = "promo_unavailable";

[[noreturn]] void wrongType(std::string_view key) {
  throw std::invalid_argument("promo quote: \"" + std::string(key) + "\" has the wrong type");
}

// A whole number of minor units; a fraction is truncated toward zero.
std::int64_t wholeUnits(const json::Json& value, std::string_view key) {
  // Integers are taken directly, since a detour through double would lose exactness above 2^53.
  if (std::optional<std::int64_t> whole = json::integerValue(value)) return *whole;
  if (value.is_number_float()) {
    const double number = std::trunc(value.get<double>());
    // The bound lies below the int64 maximum of about 9.22e18, so the cast is always defined; NaN
    // and infinities fail isfinite. 12.9 becomes 12 and -12.9 becomes -12.
    if (std::isfinite(number) && std::fabs(number) < 9.0e18) return static_cast<std::int64_t>(number);
  }
  wrongType(key);
}

// A number that may be absent or null.
std::optional<std::int64_t> optionalUnits(const json::Json& data, std::string_view key) {
  const json::Json* value = json::presentMember(data, key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_number()) wrongType(key);
  return wholeUnits(*value, key);
}

std::int64_t requiredUnits(const json::Json& data, std::string_view key) {
  const json::Json* value = json::presentMember(data, key);
  // Absent, null and non-numeric values all end in the same "is missing" error, so an amount is
  // never silently taken as 0.
  if (value == nullptr || !value->is_number()) {
    throw std::invalid_argument("promo quote: \"" + std::string(key) + "\" is missing");
  }
  return wholeUnits(*value, key);
}

std::optional<std::string> optionalText(const json::Json& data, std::string_view key) {
  const json::Json* value = json::presentMember(data, key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) wrongType(key);
  return value->get<std::string>();
}

std::optional<time::WallTime> isoTime(std::string_view text) {
  std::optional<time::MicroTime> parsed = time::parseIso8601(text::trim(text));
  if (!parsed) return std::nullopt;
  return time::toWallTime(*parsed);
}

// A block's member as text: a number in decimal, a text trimmed, anything else (and empty)
// none.
std::optional<std::string> blockText(const json::Json& body, std::string_view key) {
  const json::Json* value = json::presentMember(body, key);
  if (value == nullptr) return std::nullopt;
  // Stays empty for booleans, arrays and objects, which the test below then turns into none.
  // optionalText throws in that case instead.
  std::string text;
  if (value->is_string()) {
    text = std::string(text::trim(value->get_ref<const std::string&>()));
  } else if (value->is_number()) {
    text = json::valueText(*value);
  }
  if (text.empty()) return std::nullopt;
  return text;
}

// Replaces every space by a no-break space, so that a time never breaks across lines.
std::string unbreakable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Going byte by byte is fine for UTF-8, because the byte 0x20 never occurs inside a multi-byte
  // character.
  for (char c : text) {
    if (c == ' ') {
      out += "\xC2\xA0";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

PromoQuote PromoQuote::fromJson(const json::Json& data, std::string cartKey, time::WallTime now) {
  if (!data.is_object()) throw std::invalid_argument("promo quote: not an object");
  PromoQuote quote;
  quote._nextCharge = optionalUnits(data, "next_minor").value_or(0);
  // Clamped while still 64 bits wide, so that the cast to int cannot change the value: 5000000000
  // becomes 2147483647.
  quote._termMonths = static_cast<int>(std::clamp<std::int64_t>(optionalUnits(data, "term_months").value_or(0),
                                                                std::numeric_limits<int>::min(),
                                                                std::numeric_limits<int>::max()));
  if (const json::Json* gift = json::presentMember(data, "gift")) {
    if (!gift->is_boolean()) wrongType("gift");
    quote._gift = gift->get<bool>();
  }
  quote._quoteId = optionalText(data, "quote_id").value_or("");
  quote._code = optionalText(data, "code").value_or("");
  // The default covers only an absent or null member; an empty text is kept as it is.
  quote._currency = optionalText(data, "currency").value_or("USD");
  quote._cartKey = std::move(cartKey);
  quote._fullPrice = requiredUnits(data, "original_minor");
  quote._discount = requiredUnits(data, "discount_minor");
  quote._total = requiredUnits(data, "total_minor");
  // Set first as the fallback; a non-empty "expires_at" text below replaces it, and an unreadable
  // one rejects the whole quote rather than falling back to 900 seconds.
  quote._expiresAt = now + kPromoQuoteDefaultLifetime;
  if (const json::Json* expires = json::presentMember(data, "expires_at");
      expires != nullptr && expires->is_string() && !expires->get_ref<const std::string&>().empty()) {
    std::optional<time::WallTime> at = isoTime(expires->get_ref<const std::string&>());
    if (!at) throw std::invalid_argument("promo quote: \"expires_at\" is no date");
    quote._expiresAt = *at;
  }
  // The checkout values stay optional, so "not quoted" remains distinct from 0, unlike the next
  // charge above.
  quote._checkoutTotal = optionalUnits(data, "checkout_total_minor");
  quote._checkoutNextCharge = optionalUnits(data, "checkout_next_minor");
  quote._checkoutCurrency = optionalText(data, "checkout_currency");
  return quote;
}

PromoQuote PromoQuote::fromJson(const json::Json& data, std::string cartKey) {
  return fromJson(data, std::move(cartKey), promoWallNow());
}

time::WallTime promoWallNow() {
  toolkit::async::Executor* executor = toolkit::async::Executor::current();
  return executor != nullptr ? executor->clock().wallNow() : time::SystemClock::instance().wallNow();
}

// The expiry instant itself counts as expired: with the default lifetime a quote is valid at 899
// seconds and expired at 900.
bool PromoQuote::expired() const { return expiredAt(promoWallNow()); }

std::optional<PromoBlock> PromoBlock::tryParse(const json::Json& body) {
  if (!body.is_object()) return std::nullopt;
  const json::Json* code = json::presentMember(body, "error_code");
  // "code" is consulted only when "error_code" is absent or null. An "error_code" with some other
  // value is not overruled by a matching "code".
  if (code == nullptr) code = json::presentMember(body, "code");
  if (!json::isText(code, "promo_already_used") && !json::isText(code, "promo_checkout_pending")) return std::nullopt;
  std::optional<time::WallTime> end;
  if (std::optional<std::string> text = blockText(body, "reservation_expires_at")) end = isoTime(*text);
  PromoBlock block(blockText(body, "pending_order_id"), end, blockText(body, "reason"));
  // An order id, the reason "unpaid_order" or a readable end time is each enough to keep the
  // block. With only another reason there is nothing to open and no time to show.
  if (!block.canOpenOrder() && !block.reservationEnd()) return std::nullopt;
  return block;
}

std::optional<std::string> PromoBlock::remainingTextAt(time::WallTime now) const {
  return remainingTextAt(now, [](std::string_view key) { return MyAPI::tr(key); });
}

std::optional<std::string> PromoBlock::remainingTextAt(
    time::WallTime now, const std::function<std::string(std::string_view key)>& translate) const {
  // An end equal to now still passes and gives the "less than a minute" text; only an end before
  // now gives none.
  if (!_reservationEnd || *_reservationEnd < now) return std::nullopt;
  const auto left = std::chrono::duration_cast<std::chrono::seconds>(*_reservationEnd - now).count();
  // Rounds up to whole minutes, so the text does not understate the time: 61 seconds give 2
  // minutes, and 3541 seconds give 60, which is shown as 1 h 0 min. Exactly 60 seconds give 1 and
  // fall into the first branch below.
  const std::int64_t minutes = (left + 59) / 60;
  std::string text;
  if (minutes <= 1) {
    text = translate("promo_time_lt_min");
  } else if (minutes > 59) {
    text = toolkit::l10n::formatMessage(translate("promo_time_hour_min"),
                                        {{"h", std::to_string(minutes / 60)}, {"m", std::to_string(minutes % 60)}});
  } else {
    text = toolkit::l10n::formatMessage(translate("promo_time_min"), {{"n", std::to_string(minutes)}});
  }
  // Applied after formatting, so the spaces that come from the translation are replaced too.
  return unbreakable(text);
}

std::optional<std::string> PromoBlock::remainingText() const { return remainingTextAt(promoWallNow()); }

std::string promoFailureCode(const json::Json& body) {
  const json::Json* code = json::presentMember(body, "error_code");
  if (code == nullptr) return kUnavailable;
  // A value that is not a string is used in its text form, so a numeric 42 becomes "42". Unlike
  // tryParse, this function does not look at "code".
  std::string text = code->is_string() ? code->get<std::string>() : json::valueText(*code);
  return text.empty() ? std::string(kUnavailable) : text;
}

bool promoRefusalIsFinal(std::optional<std::string_view> code) {
  if (!code) return false;
  // Compared exactly, with no trimming or change of case. The fallback "promo_unavailable" is not
  // listed, so a refusal without a usable code counts as one that may change. A new final code has
  // to be added here to be recognised.
  static constexpr std::string_view kFinal[] = {
      "promo_store_shared_unsupported", "promo_not_found",         "promo_first_purchase_only",
      "promo_returning_requires_purchase", "promo_returning_wait", "promo_personal_only",
      "promo_not_started",              "promo_expired",           "promo_app_update_required",
      "promo_inactive",                 "promo_account_ineligible", "promo_tariff_ineligible",
      "promo_limit_reached",            "promo_already_used",      "promo_checkout_pending",
      "promo_order_closed",             "promo_cart_unsupported",  "promo_method_unsupported"};
  for (std::string_view final : kFinal) {
    if (*code == final) return true;
  }
  return false;
}

}  // namespace korvel::app

#pragma once

// What a promo code does to one cart, as the backend quoted it (POST "/orders/quote"), and
// why the backend holds a code for another order.
//
//   PromoQuote quote = PromoQuote::fromJson(data, cartKey);      // the quote call: calls/quote_promo.h
//   if (quote.cartKey() == cart && !quote.expired()) ... quote.total() ...
//   if (std::optional<PromoBlock> block = PromoBlock::tryParse(errorBody)) ... block->canOpenOrder() ...
//
// The cart key is an opaque text a screen builds from everything that changes the price of
// its cart; a quote belongs to the cart whose key equals its own. Amounts are whole minor
// units (cents).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

// The present wall time of the promo screens: the current executor's clock (virtual in tests),
// else the system's.
time::WallTime promoWallNow();

// How long a quote holds when the backend names no expiry.
inline constexpr std::chrono::seconds kPromoQuoteDefaultLifetime{900};

class PromoQuote {
 public:
  // Reads "next_minor", "term_months" (absent or null: 0), "gift" (true only for true),
  // "quote_id", "code", "currency" (default "USD"), the required "original_minor",
  // "discount_minor" and "total_minor", "expires_at" (ISO-8601; absent, null, empty or not a
  // text: `now` plus 900 s), "checkout_total_minor", "checkout_next_minor" and
  // "checkout_currency". Numbers that are not whole are truncated. Throws
  // std::invalid_argument when a required amount is missing or not a number, when a key
  // holds a value of another type, or when "expires_at" is a non-empty text that is no date.
  static PromoQuote fromJson(const json::Json& data, std::string cartKey, time::WallTime now);
  // As above at the present time of the app's clock.
  static PromoQuote fromJson(const json::Json& data, std::string cartKey);

  std::int64_t nextCharge() const { return _nextCharge; }
  int termMonths() const { return _termMonths; }
  bool gift() const { return _gift; }
  const std::string& quoteId() const { return _quoteId; }
  const std::string& code() const { return _code; }
  const std::string& currency() const { return _currency; }
  const std::string& cartKey() const { return _cartKey; }
  std::int64_t fullPrice() const { return _fullPrice; }
  std::int64_t discount() const { return _discount; }
  std::int64_t total() const { return _total; }
  time::WallTime expiresAt() const { return _expiresAt; }
  const std::optional<std::int64_t>& checkoutTotal() const { return _checkoutTotal; }
  const std::optional<std::int64_t>& checkoutNextCharge() const { return _checkoutNextCharge; }
  const std::optional<std::string>& checkoutCurrency() const { return _checkoutCurrency; }

  // True from the expiry instant on.
  bool expiredAt(time::WallTime now) const { return now >= _expiresAt; }
  // expiredAt the present time of promoWallNow.
  bool expired() const;

  friend bool operator==(const PromoQuote&, const PromoQuote&) = default;

 private:
  PromoQuote() = default;

  std::int64_t _nextCharge = 0;
  int _termMonths = 0;
  bool _gift = false;
  std::string _quoteId;
  std::string _code;
  std::string _currency = "USD";
  std::string _cartKey;
  std::int64_t _fullPrice = 0;
  std::int64_t _discount = 0;
  std::int64_t _total = 0;
  time::WallTime _expiresAt{};
  std::optional<std::int64_t> _checkoutTotal;
  std::optional<std::int64_t> _checkoutNextCharge;
  std::optional<std::string> _checkoutCurrency;
};

// Why a promo code is held, and by which order.
class PromoBlock {
 public:
  PromoBlock(std::optional<std::string> pendingOrderId, std::optional<time::WallTime> reservationEnd,
             std::optional<std::string> reason)
      : _pendingOrderId(std::move(pendingOrderId)), _reservationEnd(reservationEnd), _reason(std::move(reason)) {}

  // From a refusal body whose "error_code" (else "code") is "promo_already_used" or
  // "promo_checkout_pending": "pending_order_id", "reservation_expires_at" and "reason"
  // (numbers as decimal text, texts trimmed, empty as none; a time that is no date as none).
  // None for another body, or for a block that can open no order and has no time.
  static std::optional<PromoBlock> tryParse(const json::Json& body);

  // The invoice that holds the code.
  const std::optional<std::string>& pendingOrderId() const { return _pendingOrderId; }
  // Until when the code stays reserved for that order.
  const std::optional<time::WallTime>& reservationEnd() const { return _reservationEnd; }
  const std::optional<std::string>& reason() const { return _reason; }

  bool isUnpaidOrder() const { return _reason == "unpaid_order"; }
  bool canOpenOrder() const { return (_pendingOrderId && !_pendingOrderId->empty()) || isUnpaidOrder(); }

  // The time left on the reservation at `now` as a translated text with no-break spaces
  // ("promo_time_lt_min", "promo_time_min" {n}, "promo_time_hour_min" {h, m}); none
  // without a reservation end or once it lies before `now`.
  std::optional<std::string> remainingTextAt(time::WallTime now) const;
  std::optional<std::string> remainingText() const;
  // The same with the texts of `translate` (a screen's own translations).
  std::optional<std::string> remainingTextAt(time::WallTime now,
                                             const std::function<std::string(std::string_view key)>& translate) const;

  friend bool operator==(const PromoBlock&, const PromoBlock&) = default;

 private:
  std::optional<std::string> _pendingOrderId;
  std::optional<time::WallTime> _reservationEnd;
  std::optional<std::string> _reason;
};

// The refusal code of an error body: its non-null "error_code" as text when not empty,
// else "promo_unavailable".
std::string promoFailureCode(const json::Json& body);

// Whether asking again for the same cart cannot change the refusal. Unknown codes and none
// are not final.
bool promoRefusalIsFinal(std::optional<std::string_view> code);

}  // namespace korvel::app

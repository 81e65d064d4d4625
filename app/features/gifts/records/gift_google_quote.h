#pragma once

// GiftGoogleQuote: the backend's observation of the Google Play listing price a gift will be
// charged, valid for at most 15 minutes. Read strictly: a quote that breaks a rule throws
// "Invalid Google gift quote".
//
//   GiftGoogleQuote quote = GiftGoogleQuote::fromJson(intentData["quote"]);
//   if (!quote.admits(offer, "DE", clock.wallNow())) ... the store's price is not the quoted one
//
// Rules: "version" 2, "quantity" 1, "price_basis" "PLAY_OFFER_LISTING"; "product_id" the
// one-off gift product of "term_months"; "amount_micros" a JSON integer above 0; "currency"
// three and "region" two capital letters; "source_sha256" 64 lower-case hexadecimal digits;
// "observed_at" and "expires_at" date-times with a zone, the expiry after the observation by
// at most 900 seconds.

#include <cstdint>
#include <string>

#include "app/services/store/offer/store_offer.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct GiftGoogleQuote {
  std::string productId;
  std::int64_t termMonths = 0;
  std::int64_t amountMicros = 0;
  std::string currency;
  std::string region;
  std::string priceBasis;
  time::WallTime observedAt{};
  time::WallTime expiresAt{};

  static GiftGoogleQuote fromJson(const json::Json& data);

  // Whether the offer may be bought under this quote in the region at `now`: a Google Play
  // one-time product (no trial) of the quoted id whose one-time price and currency are the
  // quoted ones, the region the quoted one, and `now` in [observedAt, expiresAt).
  bool admits(const StoreOffer& offer, const std::string& region, time::WallTime now) const;
};

// Two capital ASCII letters (a store region), three (a currency).
bool giftRegionCode(const std::string& text);
bool giftCurrencyCode(const std::string& text);

}  // namespace korvel::app

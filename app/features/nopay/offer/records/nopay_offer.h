#pragma once

// NopayOffer: the backend's answer to whether this user may have a test drive and on which
// terms (GET /nopay/offer), also kept in the offer cache. Reading is lenient: a member of
// another type counts as absent; only store products without their "one" id fail the read.
//
//   NopayOffer offer = NopayOffer::fromJson(data);
//   if (!offer.contractSupported()) hide();

#include <cstdint>
#include <optional>
#include <string>

#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "app/features/nopay/offer/records/nopay_return_window.h"
#include "app/features/nopay/offer/records/price_hint.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

// The offer contract this client speaks: "nopay-1" and its minor versions "nopay-1.x".
inline constexpr std::string_view kNopayOfferContract = "nopay-1";

struct NopayOffer {
  std::string contract;
  bool eligible = false;
  // A word that names no reason reads as disabled.
  std::optional<NopayOfferReason> reason;
  std::optional<NopayFlow> flow;
  // The experiment arm.
  std::optional<std::string> arm;
  std::optional<NopayAudience> audience;
  // Length of the test drive.
  std::optional<std::int64_t> minutes;
  std::optional<std::string> offerId;
  std::int64_t offerTtlS = 86400;
  std::optional<PriceHint> priceHint;
  NopayDoorsScope doorsScope = NopayDoorsScope::nopay;
  NopayReturnWindow returnWindow;
  std::optional<time::WallTime> serverNow;

  // The contract is exactly "nopay-1" or begins with "nopay-1.".
  bool contractSupported() const;

  static NopayOffer fromJson(const json::Json& value);
  // Keys in field order, absent values as null; "server_now" only when present.
  json::Json toJson() const;

  friend bool operator==(const NopayOffer&, const NopayOffer&) = default;
};

}  // namespace korvel::app

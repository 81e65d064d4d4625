#pragma once

// The gift records the gift calls read from the backend's JSON: a bought gift (with its
// renewing part and its e-mail delivery), the reply of a creation or a payment resume, the
// reply of a redemption, and the card a code holder may see. Every reader takes whatever the
// backend sent and turns values of the wrong kind into defaults (gift_fields.h); none fails.
// Dates are instants; screens show them in local time.
//
//   Gift gift = Gift::fromJson(data);                 // gift.isShareable() -> hand over gift.code
//   GiftCard card = GiftCard::fromJson(data);         // card.canActivate: set only in a preview
//   if (giftStoreSubscriptionTaken(gifts, "apple")) ...

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

// The card designs; any other value reads as the first.
inline constexpr std::string_view kGiftDesigns[] = {"jelly", "party", "winter", "heart"};
std::string giftDesignOf(const json::Json& value);

// The renewing part of a gift; only an object with a non-empty provider and status is one.
struct GiftRecurring {
  // "apple" and "googleplay" mark a subscription the store manages.
  std::string provider;
  // "active", "canceled", "ended"; anything else counts as pending.
  std::string status;
  std::int64_t periodsPaid = 0;
  bool cancelable = false;
  std::string manageUrl;

  bool storeManaged() const { return provider == "apple" || provider == "googleplay"; }
  static std::optional<GiftRecurring> fromJson(const json::Json& value);
};

// The e-mail delivery of a gift's card; any object is one.
struct GiftDelivery {
  std::string email;
  bool copyToMe = false;
  std::optional<time::WallTime> sendAt;
  std::optional<time::WallTime> sentAt;
  // "scheduled", "sent", "failed".
  std::string status;

  static std::optional<GiftDelivery> fromJson(const json::Json& value);
};

// One gift as its buyer sees it. Statuses: "pending_payment", "paid", "activated",
// "expired", "refund_requested", "refunded", "canceled" (others are shown as unknown).
struct Gift {
  // "id", else "gift_id" when "id" is absent or null.
  std::int64_t id = 0;
  // "subscription" or "once".
  std::string billing = "once";
  std::optional<GiftRecurring> recurring;
  std::string status;
  std::int64_t termMonths = 0;
  std::string paymentMethod;
  std::string recipientName;
  std::string message;
  std::string senderName;
  std::string lang = "en";
  std::string design = "jelly";
  std::string code;
  std::string link;
  std::optional<time::WallTime> createdAt;
  std::optional<time::WallTime> paidAt;
  std::optional<time::WallTime> expiresAt;
  std::optional<GiftDelivery> delivery;
  std::optional<time::WallTime> activatedAt;
  std::string recipientMasked;
  bool refundable = false;
  // Language code to share text: entries whose text, trimmed, is not empty, trimmed.
  std::map<std::string, std::string> shareText;

  bool isPending() const { return status == "pending_payment"; }
  bool isStoreGift() const { return paymentMethod == "apple_iap" || paymentMethod == "google_iap"; }
  bool isShareable() const { return status == "paid" && !code.empty(); }

  static Gift fromJson(const json::Json& object);
};

// The reply of a gift creation and of a payment resume.
struct GiftCreated {
  std::int64_t giftId = 0;
  // The gateway page to open.
  std::string paymentUrl;

  static GiftCreated fromJson(const json::Json& object);
};

// The reply of a redemption.
struct GiftRedeemed {
  std::int64_t termMonths = 0;
  // The end of the activated period.
  std::optional<time::WallTime> paidUntil;

  static GiftRedeemed fromJson(const json::Json& object);
};

// What a code holder may see of a gift. States: "available", "activated", "expired",
// "refunded", "unpaid"; any other cannot be activated.
struct GiftCard {
  std::int64_t termMonths = 0;
  std::string state = "available";
  std::string recipientName;
  std::string message;
  std::string senderName;
  std::string lang = "en";
  std::string design = "jelly";
  std::optional<time::WallTime> expiresAt;
  // Only the signed-in preview carries it: none when the key is absent, else literal true.
  std::optional<bool> canActivate;
  // None when absent or null.
  std::optional<std::string> reason;
  bool ownGift = false;

  bool available() const { return state == "available"; }
  bool isPreview() const { return canActivate.has_value(); }

  static GiftCard fromJson(const json::Json& object);
};

// True when a gift of the list renews through that provider and its renewal is "active" or
// "pending".
bool giftStoreSubscriptionTaken(const std::vector<Gift>& gifts, std::string_view provider);

}  // namespace korvel::app

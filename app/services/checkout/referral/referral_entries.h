#pragma once

// The items of the referral lists: a payout the account asked for, a reward earned on a
// referred payment, a person who joined through the account's invitation. Each reader gives
// none for an item without its date, so a list leaves such items out.
//
//   std::optional<ReferralPayout> payout = ReferralPayout::fromJson(item);   // needs "requested_at"

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct ReferralPayout {
  std::int64_t id = 0;
  double amount = 0;
  std::string destination;
  std::string status = "requested";
  std::string note;
  time::WallTime requestedAt{};

  // None unless "requested_at" is a date-time; "id" (integer), "amount" (real), "destination",
  // "status" (default "requested"), "note".
  static std::optional<ReferralPayout> fromJson(const json::Json& item);
  bool operator==(const ReferralPayout&) const = default;
};

enum class ReferralRewardKind { first, repeat };

struct ReferralReward {
  std::int64_t id = 0;
  std::string emailMasked;
  std::int64_t rateBps = 0;
  double amount = 0;
  std::string status = "pending";
  std::optional<ReferralRewardKind> kind;
  time::WallTime createdAt{};

  // None unless "created_at" is a date-time; "id", "email_masked", "rate_bps", "amount",
  // "status" (default "pending"), "kind" ("first" or "repeat", else none).
  static std::optional<ReferralReward> fromJson(const json::Json& item);
  bool operator==(const ReferralReward&) const = default;
};

struct ReferralPerson {
  std::string emailMasked;
  std::int64_t purchases = 0;
  double earned = 0;
  time::WallTime joinedAt{};

  // None unless "joined_at" is a date-time; "email_masked", "purchases", "earned".
  static std::optional<ReferralPerson> fromJson(const json::Json& item);
  bool operator==(const ReferralPerson&) const = default;
};

}  // namespace korvel::app

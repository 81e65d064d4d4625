#pragma once

// What the sharing calls answer besides the shared records of service_share.h: a claimed
// invitation, a created one, what the account shares with others and the outcome of ending
// a share. Read from the unwrapped answer object; a missing one reads as an empty object,
// ids are read leniently (shareIdOf).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/models/service_share.h"
#include "lib/json/json.h"

namespace korvel::app {

struct ShareClaimResult {
  // "share_id", else "id".
  std::int64_t shareId = 0;
  ShareScope scope = ShareScope::service;
  // "service_ids": each element by its text form.
  std::vector<std::string> serviceIds;

  static ShareClaimResult fromJson(const json::Json& body);
  friend bool operator==(const ShareClaimResult&, const ShareClaimResult&) = default;
};

struct ShareInviteCreated {
  // "invite_id", else "id".
  std::int64_t inviteId = 0;
  // "url" by its text form; empty without one.
  std::string url;

  static ShareInviteCreated fromJson(const json::Json& body);
  friend bool operator==(const ShareInviteCreated&, const ShareInviteCreated&) = default;
};

struct OutgoingShares {
  // "shares", "invites": their object elements; other elements are skipped.
  std::vector<OutgoingShare> shares;
  std::vector<PendingShareInvite> invites;
  // "max": its text form parsed as an integer ("5" and 5 give 5; 5.0 gives none).
  std::optional<std::int64_t> max;

  bool isEmpty() const { return shares.empty() && invites.empty(); }
  static OutgoingShares fromJson(const json::Json& body);
  friend bool operator==(const OutgoingShares&, const OutgoingShares&) = default;
};

struct ShareRevokeResult {
  // "rekey_recommended": true only for the JSON value true.
  bool rekeyRecommended = false;

  static ShareRevokeResult fromJson(const json::Json& body);
  friend bool operator==(const ShareRevokeResult&, const ShareRevokeResult&) = default;
};

// The "shares" list of the incoming-shares answer; none or no list gives an empty list.
std::vector<IncomingShare> incomingSharesOf(const json::Json& body);

}  // namespace korvel::app

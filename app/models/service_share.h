#pragma once

// The records of sharing a VPN service with other people: the scope of a share, the preview
// of an invitation, a share the account receives (with the speed limits its owner set), a
// share the account gives and an invitation it has pending. Read leniently from the objects
// of the sharing answers: every key may be absent; texts are taken by their text form and
// trimmed (absent: empty); ids are whole numbers read leniently (shareIdOf).
//
//   IncomingShare share = IncomingShare::fromJson(element);
//   std::optional<SpeedLimitValue> limit = share.speedLimitFor("42");

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/speed_limit.h"
#include "lib/json/json.h"

namespace korvel::app {

enum class ShareScope { account, service };

// "account" (trimmed, any case) is `account`; anything else, also absent, `service`.
ShareScope shareScopeOf(const json::Json& value);
std::string_view shareScopeName(ShareScope scope);

// An integer as it is, another number truncated, anything else by its text form parsed as
// an integer; 0 when that does not parse.
std::int64_t shareIdOf(const json::Json& value);

// One service a share or an invitation covers.
struct SharedServiceRef {
  // "id" (else "service_id"), by its text form.
  std::string id;
  // "name" (else "title").
  std::string name;
  // "country_code", lower case.
  std::string countryCode;
  // "location": where the service runs, as the owner's list names it ("Amsterdam, NL").
  std::string location;
  // "protocols": each element's text form, in order (an object by its "name").
  std::vector<std::string> protocols;

  // An object as above; a text or a number is the id alone.
  static SharedServiceRef fromJson(const json::Json& value);
  friend bool operator==(const SharedServiceRef&, const SharedServiceRef&) = default;
};

// What an invitation gives, shown before it is claimed.
struct SharePreview {
  ShareScope scope = ShareScope::service;
  // "owner_email_masked" (else "owner_email"): masked by the server.
  std::string ownerEmail;
  std::vector<SharedServiceRef> services;
  // "expires_at": as the server writes it.
  std::string expiresAt;
  // "invited_email": masked; empty for an invitation to anyone with the link.
  std::string invitedEmail;

  // The unwrapped preview answer; an empty object (or no object) gives an empty preview.
  static SharePreview fromJson(const json::Json& value);
  friend bool operator==(const SharePreview&, const SharePreview&) = default;
};

// A share this account receives.
struct IncomingShare {
  std::int64_t id = 0;
  ShareScope scope = ShareScope::service;
  std::string ownerEmail;
  std::vector<SharedServiceRef> services;
  // "speed_limit": the limit of the share as a whole.
  std::optional<SpeedLimitValue> speedLimit;
  // "speed_limits": per service id; none when the answer has no such object.
  std::optional<std::map<std::string, SpeedLimitValue>> speedLimits;

  static IncomingShare fromJson(const json::Json& value);
  json::Json toJson() const;

  // With per-service limits (at least one): that service's, none when it has none; else
  // the share's own limit.
  std::optional<SpeedLimitValue> speedLimitFor(std::string_view serviceId) const;
  friend bool operator==(const IncomingShare&, const IncomingShare&) = default;
};

// A share this account gives.
struct OutgoingShare {
  std::int64_t id = 0;
  ShareScope scope = ShareScope::service;
  // "grantee_email_masked": the guest's address as the server masked it.
  std::string granteeEmailMasked;
  // "service": one service (an object, or "service_id" alone); empty for the account scope.
  SharedServiceRef service;
  std::string createdAt;
  // "last_used_at": when the guest last used it; empty when never.
  std::string lastUsedAt;
  // "active": true only for the JSON value true.
  bool active = false;
  std::optional<SpeedLimitValue> speedLimit;
  std::optional<std::map<std::string, SpeedLimitValue>> speedLimits;

  static OutgoingShare fromJson(const json::Json& value);
  friend bool operator==(const OutgoingShare&, const OutgoingShare&) = default;
};

// An invitation this account made that nobody has claimed yet.
struct PendingShareInvite {
  std::int64_t id = 0;
  ShareScope scope = ShareScope::service;
  SharedServiceRef service;
  // "invited_email_masked": the invited address as the server masked it; empty for an
  // invitation to anyone with the link.
  std::string invitedEmailMasked;
  std::string createdAt;
  std::string expiresAt;

  static PendingShareInvite fromJson(const json::Json& value);
  friend bool operator==(const PendingShareInvite&, const PendingShareInvite&) = default;
};

}  // namespace korvel::app

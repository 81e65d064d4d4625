#pragma once

// The signed profile: the service's description of one tunnel (its nodes with their pinned
// host keys, the device key they accept, the tunnel's fixed settings and, for a routed
// service, the split plan), wrapped in an envelope that carries the Ed25519 signature and the
// plan. VerifyProfile is the only way to a verified Profile:
//
//   auto profile = VerifyProfile(envelopeBytes, trustRoots, clock.wallNow());
//   if (!profile) return profile.error();          // PolicyDenied or FeatureUnsupported
//   Limits offer = (*profile)->Limits();            // the Hello of each session
//
// A verified profile is read-only and shared by the tasks of one tunnel.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/crypto/bytes.h"
#include "lib/json/json.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"
#include "lib/time/clock.h"
#include "native/draxo/core/wire/negotiation.h"
#include "native/draxo/core/split/plan.h"

namespace korvel::core::draxo {

// The largest envelope VerifyProfile reads (16 MiB) and the largest profile payload (32 KiB).
inline constexpr std::size_t kMaxEnvelopeBytes = 16777216;
inline constexpr std::size_t kMaxProfilePayloadBytes = 32768;
// How far ahead of now a profile may expire.
inline constexpr time::Duration kMaxProfileLifetime = std::chrono::hours(48);

// The fixed tunnel settings a profile must state.
inline constexpr std::string_view kProfileDNS = "10.203.0.1";
inline constexpr std::int64_t kProfileMTU = 1280;
inline constexpr std::string_view kFreeProfileType = "free";
// The user name of a node: this prefix and the first 24 characters of the device id.
inline constexpr std::string_view kNodeUserPrefix = "kd_";

// The outer document: the signed payload, the signature and the routing plan beside them.
struct ProfileEnvelope {
  std::string Routing;             // "routing" (left out when empty): the split plan as JSON text
  std::int64_t SchemaVersion = 0;  // "schema_version": 1
  std::string KeyID;               // "key_id": the trust root that signed the payload
  std::string Payload;             // "payload": standard base64 of the profile JSON
  std::string Signature;           // "signature": standard base64 of the Ed25519 signature

  json::Json toJson() const;
  std::string marshalJSON() const;
  friend bool operator==(const ProfileEnvelope&, const ProfileEnvelope&) = default;
};

// One node of the service.
struct ProfileEndpoint {
  std::string Host;        // "host": an IP literal, never a name
  std::string IPv6;        // "ipv6" (left out when empty): a second, IPv6 address of the node
  std::uint16_t Port = 0;  // "port": the node's SSH port
  std::string Username;    // "username"
  std::string HostKey;     // "host_key": the pinned host key, one authorized-key line

  json::Json toJson() const;
  friend bool operator==(const ProfileEndpoint&, const ProfileEndpoint&) = default;
};

// The device key that the nodes accept.
struct Credential {
  std::string KeyID;      // "key_id": 1 to 128 bytes
  std::string PublicKey;  // "public_key": an "ssh-ed25519" authorized-key line

  json::Json toJson() const;
  friend bool operator==(const Credential&, const Credential&) = default;
};

// The free tier's policy.
struct FreeProfilePolicy {
  bool Mandatory = false;                     // "mandatory"
  std::string CountryCode;                    // "country_code"
  std::string RulesVersion;                   // "rules_version"
  std::vector<std::string> Domains;           // "domains": names that leave the tunnel directly
  std::int64_t RateKbps = 0;                  // "rate_kbps"
  std::int64_t MaxLocations = 0;              // "max_locations"
  std::vector<std::int64_t> SelectedCityIDs;  // "selected_city_ids"
  std::int64_t DefaultExitCityID = 0;         // "default_exit_city_id"

  json::Json toJson() const;
  friend bool operator==(const FreeProfilePolicy&, const FreeProfilePolicy&) = default;
};

// The payload of the envelope. Members are written in this order; the routing plan and the
// verified mark are not part of the JSON.
class Profile {
 public:
  std::string ProfileType;                     // "profile_type" (optional): empty or "free"
  std::string FreeSessionID;                   // "free_session_id" (optional)
  std::optional<FreeProfilePolicy> FreePolicy;  // "free_policy" (optional)
  std::string RoutingSHA256;                   // "routing_sha256" (optional): lower-case hex
  std::optional<split::Plan> Routing;          // from the envelope's routing text
  std::string Protocol;                        // "protocol": "korvel-draxo"
  std::int64_t ProfileSchemaVersion = 0;       // "profile_schema_version": 1
  std::int64_t WireMajor = 0;                  // "wire_major": 1
  std::string DeviceID;                        // "device_id": 32 lower-case hex digits
  time::WallTime ExpiresAt{};                  // "expires_at": RFC 3339
  ProfileEndpoint Endpoint;                    // "endpoint": the primary node
  std::vector<ProfileEndpoint> Endpoints;      // "endpoints" (optional): further nodes
  draxo::Credential Credential;                // "credential"
  std::string Subsystem;                       // "subsystem": "korvel-draxo"
  std::vector<std::string> DNS;                // "dns": exactly "10.203.0.1"
  std::int64_t MTU = 0;                        // "mtu": 1280
  std::string TunnelIPv6;                      // "tunnel_ipv6" (optional)
  std::vector<std::string> RequiredFeatures;   // "required_features"

  // Set only by a successful VerifyProfile; nothing dials with a profile that lacks it.
  bool verified() const { return _verified; }

  // The client's offer in the Hello of each session for this profile: the default limits,
  // the plan's revision when the profile carries one, and no "ipv6" unless the profile
  // requires it.
  draxo::Limits Limits() const;
  // True when RequiredFeatures names "ipv6".
  bool IPv6Egress() const;

  // The payload document (the members above, optional ones left out when empty).
  json::Json toJson() const;
  std::string marshalJSON() const;

  friend bool operator==(const Profile&, const Profile&) = default;

 private:
  friend runtime::Result<std::shared_ptr<const Profile>> VerifyProfile(
      crypto::ByteView data, const std::map<std::string, crypto::Bytes, std::less<>>& trust, time::WallTime now);

  bool _verified = false;
};

// Key id to the 32-byte Ed25519 public key of a trust root.
using TrustRoots = std::map<std::string, crypto::Bytes, std::less<>>;

// The checks of the envelope and the profile, all or nothing: the verified profile, or the
// error PolicyDenied (FeatureUnsupported for the required features). `now` is the only clock
// read. A number in the profile beyond 0 to 4294967295 (a city id of 2^32) and a routing
// revision beyond it are refused with a text that says so, since no session could carry them.
runtime::Result<std::shared_ptr<const Profile>> VerifyProfile(crypto::ByteView data, const TrustRoots& trust,
                                                               time::WallTime now);

// Whether the free-tier members agree with each other and with the routing plan (an
// ordinary profile has none of them).
bool validFreeProfile(const Profile& profile);

// Exactly 32 characters of "0" to "9" and "a" to "f".
bool validDeviceID(std::string_view id);

// Filling records from documents the strict reader has read: members of the wrong type fail
// (the first failure is returned), null members and unknown keys are skipped, keys match
// exactly. "expires_at" must be an RFC 3339 text.
runtime::Error decodeJson(const json::Json& document, ProfileEnvelope& dst);
runtime::Error decodeJson(const json::Json& document, Profile& dst);

}  // namespace korvel::core::draxo

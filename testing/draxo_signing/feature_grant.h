#pragma once

// Signed feature grants as the backend issues them inside the start-options text:
//
//   FeatureGrant grant{.ServiceID = 7, .DeviceID = id, .Canary = true, .Features = {"v2"},
//                      .IssuedAt = now, .ExpiresAt = now + 1h};
//   json::Json options = signFeatureGrant(root, grant, {{"diagnostic_mode", "d2"}});
//
// The grant's members ("schema_version", "key_id", "payload", "signature") are set beside
// the plain start options given; the signature covers the grant context text followed by
// the payload's bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "testing/draxo_signing/test_trust_root.h"

namespace korvel::testing::draxo_signing {

inline constexpr std::string_view kFeatureGrantKind = "korvel-draxo-features";

struct FeatureGrant {
  std::string Kind = std::string(kFeatureGrantKind);  // "kind"
  std::int64_t SchemaVersion = 1;                     // "schema_version"
  std::int64_t ServiceID = 0;                         // "service_id"
  std::string DeviceID;                               // "device_id"
  bool Canary = false;                                // "canary"
  std::vector<std::string> Features;                  // "features"
  time::WallTime IssuedAt{};                          // "issued_at": RFC 3339
  time::WallTime ExpiresAt{};                         // "expires_at": RFC 3339

  json::Json toJson() const;
  // The payload bytes that the signature covers.
  std::string marshalJSON() const;
};

// The start options with the signed grant's members set (replacing any of that name).
json::Json signFeatureGrant(const TestTrustRoot& root, const FeatureGrant& grant,
                            json::Json options = json::Json::object());
// The same over payload bytes as they are, for grants the record cannot express.
json::Json signGrantPayload(const TestTrustRoot& root, crypto::ByteView payload,
                            json::Json options = json::Json::object());

// The compact text of start options, as the core's start receives it.
std::string startOptionsText(const json::Json& options);
// signFeatureGrant as that text.
std::string signedStartOptionsText(const TestTrustRoot& root, const FeatureGrant& grant,
                                   json::Json options = json::Json::object());

}  // namespace korvel::testing::draxo_signing

#include "native/draxo/startopts/feature_grant_check.h"

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "lib/crypto/base64.h"
#include "lib/crypto/ed25519.h"
#include "lib/crypto/signature_contexts.h"
#include "lib/json/reader.h"
#include "lib/time/rfc3339.h"
#include "native/draxo/startopts/start_options.h"
#include "native/draxo/startopts/startup_values.h"
#include "native/draxo/startopts/trust_roots_text.h"

namespace korvel::core::startopts {
namespace {

// The payload is a flat record; its features list is the deepest value.
constexpr std::size_t kGrantDepth = 8;

runtime::Error rejection(std::string_view text) {
  return runtime::Error::make(runtime::ErrorKind::invalidArgument, std::string(text));
}

FeatureCheck rejected(std::string_view text) { return FeatureCheck{.error = rejection(text)}; }

// Record decoding in the usual way of signed documents: an absent or null member keeps its
// zero value, a member of another type makes the record unreadable, unknown members are
// skipped.
const json::Json* present(const json::Json& record, std::string_view key) {
  auto it = record.find(key);
  if (it == record.end() || it->is_null()) return nullptr;
  return &*it;
}

bool readText(const json::Json& record, std::string_view key, std::string& out) {
  const json::Json* value = present(record, key);
  if (!value) return true;
  if (!value->is_string()) return false;
  out = value->get<std::string>();
  return true;
}

bool readInteger(const json::Json& record, std::string_view key, std::int64_t& out) {
  const json::Json* value = present(record, key);
  if (!value) return true;
  if (value->is_number_integer() && value->is_number_unsigned()) {
    const auto v = value->get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(INT64_MAX)) return false;
    out = static_cast<std::int64_t>(v);
    return true;
  }
  if (!value->is_number_integer()) return false;
  out = value->get<std::int64_t>();
  return true;
}

bool readBool(const json::Json& record, std::string_view key, bool& out) {
  const json::Json* value = present(record, key);
  if (!value) return true;
  if (!value->is_boolean()) return false;
  out = value->get<bool>();
  return true;
}

bool readTexts(const json::Json& record, std::string_view key, std::vector<std::string>& out) {
  const json::Json* value = present(record, key);
  if (!value) return true;
  if (!value->is_array()) return false;
  for (const json::Json& item : *value) {
    if (item.is_null()) {
      out.emplace_back();
    } else if (item.is_string()) {
      out.push_back(item.get<std::string>());
    } else {
      return false;
    }
  }
  return true;
}

bool readTime(const json::Json& record, std::string_view key, time::WallTime& out) {
  std::string text;
  if (!readText(record, key, text)) return false;
  if (!present(record, key)) return true;
  const auto parsed = time::parseRfc3339(text);
  if (!parsed) return false;
  out = *parsed;
  return true;
}

struct Envelope {
  std::int64_t schemaVersion = 0;
  std::string keyID;
  std::string payload;
  std::string signature;
};

bool decodeEnvelope(const json::Json& document, Envelope& out) {
  return readInteger(document, "schema_version", out.schemaVersion) && readText(document, "key_id", out.keyID) &&
         readText(document, "payload", out.payload) && readText(document, "signature", out.signature);
}

struct Grant {
  std::string kind;
  std::int64_t schemaVersion = 0;
  std::int64_t serviceID = 0;
  std::string deviceID;
  bool canary = false;
  std::vector<std::string> features;
  time::WallTime issuedAt{};
  time::WallTime expiresAt{};
};

bool decodeGrant(const json::Json& document, Grant& out) {
  return document.is_object() && readText(document, "kind", out.kind) &&
         readInteger(document, "schema_version", out.schemaVersion) &&
         readInteger(document, "service_id", out.serviceID) && readText(document, "device_id", out.deviceID) &&
         readBool(document, "canary", out.canary) && readTexts(document, "features", out.features) &&
         readTime(document, "issued_at", out.issuedAt) && readTime(document, "expires_at", out.expiresAt);
}

}  // namespace

FeatureCheck checkFeatures(std::string_view startOptions, std::string_view trustRoots, std::string_view deviceID,
                           time::WallTime now) {
  // 1. No text, no grant.
  if (startOptions.empty()) return {};
  // 2. Size bounds, before anything is parsed.
  if (startOptions.size() > kMaxStartOptionsBytes || trustRoots.size() > kMaxTrustRootsBytes) {
    return rejected(kGrantTooLarge);
  }
  // 3. The envelope.
  const auto document = readStartOptions(startOptions);
  Envelope envelope;
  if (!document || !decodeEnvelope(*document, envelope) || envelope.schemaVersion != 1) {
    return rejected(kGrantUnreadable);
  }
  // 4. The trust roots.
  auto roots = readTrustRootsText(trustRoots);
  if (!roots) return rejected(kGrantInvalidRoots);
  // 5. The key the envelope names.
  auto root = roots->find(envelope.keyID);
  if (root == roots->end()) return rejected(kGrantUnknownKey);
  const auto key = crypto::base64Decode(root->second);
  if (!key || key->size() != crypto::kEd25519PublicKeySize) return rejected(kGrantUnknownKey);
  // 6, 7. The payload and signature texts.
  const auto payload = crypto::base64Decode(envelope.payload);
  if (!payload) return rejected(kGrantUnreadable);
  const auto signature = crypto::base64Decode(envelope.signature);
  if (!signature) return rejected(kGrantSignatureInvalid);
  // 8. The signature over the grant context and the payload bytes.
  const crypto::Bytes message = crypto::concat({crypto::asBytes(crypto::kDraxoGrantContext), *payload});
  if (!crypto::ed25519Verify(*key, message, *signature)) return rejected(kGrantSignatureInvalid);
  // 9. The payload record.
  auto payloadDocument = json::parseStrict(crypto::toString(*payload), {.maxDepth = kGrantDepth});
  Grant grant;
  if (!payloadDocument || !decodeGrant(*payloadDocument, grant)) return rejected(kGrantUnreadable);
  // 10. This service's grant for this device.
  if (grant.kind != kFeatureGrantKind || grant.schemaVersion != 1 || grant.serviceID < 1 ||
      grant.deviceID != deviceID) {
    return rejected(kGrantOtherDevice);
  }
  // 11, 12. The time rules (the grace is taken off `now`, which cannot overflow, rather than
  // added to an expiry that may lie at the end of the time range).
  if (!(grant.expiresAt > now - kGrantExpiredGrace)) return rejected(kGrantExpired);
  if (grant.expiresAt > now + kGrantMaxLifetime) return rejected(kGrantExpiresTooLate);
  // 13, 14. The feature list: only a canary grant lists features, each a feature token.
  if (grant.features.size() > kMaxGrantFeatures || (!grant.canary && !grant.features.empty())) {
    return rejected(kGrantMalformed);
  }
  for (const std::string& name : grant.features) {
    if (!validFeatureToken(name)) return rejected(kGrantMalformed);
  }
  // 15. Accepted.
  FeatureCheck check;
  for (const std::string& name : grant.features) check.features.add(name);
  if (!(grant.expiresAt > now)) check.expiredAt = grant.expiresAt;
  return check;
}

}  // namespace korvel::core::startopts

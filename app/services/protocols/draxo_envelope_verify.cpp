// Verifying a signed Draxo profile envelope: {"schema_version": 1, "key_id", "payload":
// base64 of the payload's JSON text, "signature": base64 of the Ed25519 signature over the
// profile context text followed by the payload bytes}. The key id must name a built-in trust
// root; the payload must be a JSON object whose "expires_at" lies ahead and whose
// "issued_at", when given, does not lie ahead by more than the allowed clock skew. Times are
// read against the server's clock as the API's answers last showed it, else the app's clock.

#include <cstddef>

#include "app/services/protocols/draxo_trust_roots.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/ed25519.h"
#include "lib/crypto/signature_contexts.h"
#include "lib/json/reader.h"
#include "lib/time/iso8601.h"

namespace korvel::app {

namespace {

constexpr std::size_t kMaxEnvelopeChars = 16777216;
constexpr time::Duration kIssueSkew = std::chrono::minutes(5);

[[noreturn]] void refuse(const std::string& why) { throw DraxoEnvelopeException("draxo: profile envelope " + why); }

const std::string& text(const json::Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) refuse(std::string("has no text \"") + key + "\"");
  return it->get_ref<const std::string&>();
}

std::optional<time::WallTime> timeOf(const json::Json& payload, const char* key) {
  auto it = payload.find(key);
  if (it == payload.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) refuse(std::string("payload has an unreadable \"") + key + "\"");
  std::optional<time::MicroTime> at = time::parseIso8601(it->get_ref<const std::string&>());
  std::optional<time::WallTime> wall = at ? time::toWallTime(*at) : std::nullopt;
  if (!wall) refuse(std::string("payload has an unreadable \"") + key + "\"");
  return wall;
}

}  // namespace

std::map<std::string, std::string, std::less<>> draxoTrustRoots() {
  std::map<std::string, std::string, std::less<>> roots;
  json::Result<json::Json> parsed = json::parseStrict(kDraxoTrustRoots);
  if (!parsed.ok() || !parsed.value().is_object()) return roots;
  for (auto it = parsed.value().begin(); it != parsed.value().end(); ++it) {
    if (it->is_string()) roots.emplace(it.key(), it->get<std::string>());
  }
  return roots;
}

toolkit::async::Future<json::Json> DraxoVPNProtocol::verifyEnvelope(std::string envelopeText) {
  toolkit::async::Completer<json::Json> done;
  try {
    if (envelopeText.size() > kMaxEnvelopeChars) refuse("is too large");
    json::Result<json::Json> parsed = json::parseStrict(envelopeText);
    if (!parsed.ok() || !parsed.value().is_object()) refuse("is not a JSON object");
    const json::Json& envelope = parsed.value();
    const auto schema = envelope.find("schema_version");
    if (schema == envelope.end() || !schema->is_number_integer() || schema->get<std::int64_t>() != 1) {
      refuse("has an unknown schema_version");
    }
    const auto roots = draxoTrustRoots();
    const auto root = roots.find(text(envelope, "key_id"));
    if (root == roots.end()) refuse("names a key that is not trusted");
    const std::optional<crypto::Bytes> publicKey = crypto::base64Decode(root->second);
    const std::optional<crypto::Bytes> payload = crypto::base64Decode(text(envelope, "payload"));
    const std::optional<crypto::Bytes> signature = crypto::base64Decode(text(envelope, "signature"));
    if (!publicKey || !payload || !signature) refuse("is not base64 where it must be");
    const crypto::Bytes message = crypto::concat({crypto::asBytes(crypto::kDraxoProfileContext), *payload});
    if (!crypto::ed25519Verify(*publicKey, message, *signature)) refuse("signature does not verify");

    json::Result<json::Json> document = json::parseStrict(crypto::toString(*payload));
    if (!document.ok() || !document.value().is_object()) refuse("payload is not a JSON object");
    const time::WallTime now = profileClockNow();
    const std::optional<time::WallTime> expires = timeOf(document.value(), "expires_at");
    if (!expires) refuse("payload has no expires_at");
    if (*expires <= now) refuse("has expired");
    if (const std::optional<time::WallTime> issued = timeOf(document.value(), "issued_at");
        issued && *issued > now + kIssueSkew) {
      refuse("is issued in the future");
    }
    done.complete(std::move(document).value());
  } catch (...) {
    done.completeError(std::current_exception());
  }
  return done.future();
}

}  // namespace korvel::app

// Checks in the order that keeps refusals cheap: shape, signing key, payload size, then the
// signature, and only a verified payload is parsed.

#include "app/services/draxo/envelope/draxo_envelope_check.h"

#include "lib/crypto/base64.h"
#include "lib/crypto/ed25519.h"
#include "lib/crypto/signature_contexts.h"
#include "lib/json/members.h"
#include "lib/json/reader.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

// Required in both "protocol" and "subsystem" of a profile payload.
constexpr const char* kProtocolName = "korvel-draxo";

// The longest standard base64 text (with its '=' fill) of kMaxDraxoPayloadBytes bytes.
constexpr std::size_t kMaxPayloadChars = (kMaxDraxoPayloadBytes + 2) / 3 * 4;

// Never returns, so the line after a refusal may use the optional or iterator that was just
// tested.
[[noreturn]] void refuse(const char* why) { throw DraxoEnvelopeException(why); }

// Gives the parsed envelope or none. A result promises string members "key_id", "payload" and
// "signature", and a signature that decodes to 64 bytes; checkDraxoEnvelope reads those members
// without testing them again. Neither the key id nor the payload's base64 is judged here.
std::optional<json::Json> envelopeObject(std::optional<std::string_view> text) {
  if (!text || text->size() > kMaxDraxoEnvelopeChars) return std::nullopt;
  json::Result<json::Json> parsed = json::parseStrict(*text);
  if (!parsed.ok() || !parsed.value().is_object()) return std::nullopt;
  json::Json envelope = std::move(parsed).value();
  const auto schema = envelope.find("schema_version");
  // Compared as a double, so 1 and 1.0 both pass, while the text "1" does not.
  if (schema == envelope.end() || !schema->is_number() || schema->get<double>() != 1.0) return std::nullopt;
  for (const char* key : {"key_id", "payload", "signature"}) {
    const auto it = envelope.find(key);
    if (it == envelope.end() || !it->is_string()) return std::nullopt;
  }
  const std::optional<crypto::Bytes> signature = crypto::base64Decode(envelope["signature"].get<std::string>());
  if (!signature || signature->size() != crypto::kEd25519SignatureSize) return std::nullopt;
  return envelope;
}

// None when the member is missing, is not a text, does not parse or does not convert to a wall
// time; callers cannot tell these apart.
std::optional<time::WallTime> timeOf(const json::Json& payload, const char* key) {
  const std::optional<std::string> text = json::textMember(payload, key);
  if (!text) return std::nullopt;
  const std::optional<time::MicroTime> at = time::parseIso8601(*text);
  return at ? time::toWallTime(*at) : std::nullopt;
}

// Stricter than the envelope's schema test: the number must be stored as an integer, so 1 passes
// and 1.0 does not.
bool isInteger(const json::Json& payload, const char* key, std::int64_t value) {
  const json::Json* member = json::presentMember(payload, key);
  return member != nullptr && member->is_number_integer() && *member == value;
}

// An absent member reads as an empty optional, which equals no text, so it never matches.
bool isText(const json::Json& payload, const char* key, std::string_view value) {
  return json::textMember(payload, key) == value;
}

}  // namespace

bool isDraxoEnvelope(std::optional<std::string_view> text) {
  try {
    return envelopeObject(text).has_value();
  } catch (...) {
    return false;
  }
}

// The size limit comes before the parse. Comparing "protocol" with a literal is simply false for a
// member of another type, so it needs no type test of its own.
bool isDraxoEnrollmentDescriptor(std::optional<std::string_view> text) {
  constexpr std::size_t kMaxDescriptorChars = 4096;
  if (!text || text->size() > kMaxDescriptorChars) return false;
  json::Result<json::Json> parsed = json::parseStrict(*text);
  if (!parsed || !parsed.value().is_object()) return false;
  const json::Json& descriptor = parsed.value();
  const auto version = descriptor.find("profile_schema_version");
  const auto protocol = descriptor.find("protocol");
  const auto required = descriptor.find("enrollment_required");
  return version != descriptor.end() && version->is_number() && version->get<double>() == 1.0 &&
         protocol != descriptor.end() && *protocol == "korvel-draxo" && required != descriptor.end() &&
         required->is_boolean() && required->get<bool>();
}

DraxoEnvelopeCheck checkDraxoEnvelope(std::string_view text, const DraxoTrustRootMap& roots, time::WallTime now) {
  const std::optional<json::Json> envelope = envelopeObject(text);
  if (!envelope) refuse(kEnvelopeInvalid);
  const auto root = roots.find((*envelope)["key_id"].get_ref<const std::string&>());
  if (root == roots.end()) refuse(kEnvelopeUnknownKey);

  const std::string& payloadText = (*envelope)["payload"].get_ref<const std::string&>();
  // The limit works out at (32768 + 2) / 3 * 4 = 43692 characters; longer text is refused before
  // anything is decoded.
  if (payloadText.size() > kMaxPayloadChars) refuse(kEnvelopeOversized);
  const std::optional<crypto::Bytes> payload = crypto::base64Decode(payloadText);
  if (!payload) refuse(kEnvelopeInvalid);
  // Still needed after the length test: 32769 bytes also encode to 43692 characters, so a payload
  // one byte too large gets this far.
  if (payload->size() > kMaxDraxoPayloadBytes) refuse(kEnvelopeOversized);

  const std::optional<crypto::Bytes> publicKey = crypto::base64Decode(root->second);
  const std::optional<crypto::Bytes> signature =
      crypto::base64Decode((*envelope)["signature"].get_ref<const std::string&>());
  // The signature covers the context text and then the decoded bytes, not their base64 form. The
  // same decoded bytes are parsed below, so what is read is what was verified.
  const crypto::Bytes message = crypto::concat({crypto::asBytes(crypto::kDraxoProfileContext), *payload});
  if (!publicKey || !signature || !crypto::ed25519Verify(*publicKey, message, *signature)) {
    refuse(kEnvelopeBadSignature);
  }

  json::Result<json::Json> parsed = json::parseStrict(crypto::toString(*payload));
  if (!parsed.ok() || !parsed.value().is_object()) refuse(kEnvelopeInvalidProfile);
  DraxoEnvelopeCheck checked{std::move(parsed).value(), std::nullopt};
  const json::Json& p = checked.payload;
  // A missing or unreadable issue time is no refusal; it only leaves issuedAt empty, unlike the
  // expiry below.
  checked.issuedAt = timeOf(p, "issued_at");
  const std::optional<time::WallTime> expires = timeOf(p, "expires_at");
  // An expiry equal to now still passes; only an earlier one is refused.
  if (!isText(p, "protocol", kProtocolName) || !isInteger(p, "profile_schema_version", 1) ||
      !isInteger(p, "wire_major", 1) || !isText(p, "subsystem", kProtocolName) || !expires || *expires < now) {
    refuse(kEnvelopeInvalidProfile);
  }
  return checked;
}

}  // namespace korvel::app

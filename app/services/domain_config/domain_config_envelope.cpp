#include "app/services/domain_config/domain_config_envelope.h"

#include <string>

#include "lib/crypto/base64.h"
#include "lib/crypto/ed25519.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

const std::string* textMember(const json::Json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

}  // namespace

std::optional<json::Json> envelopeFromReply(std::string_view text) {
  json::Result<json::Json> parsed = json::parse(text);
  if (!parsed.ok() || !parsed.value().is_object()) return std::nullopt;
  json::Json& reply = parsed.value();
  if (auto data = reply.find("data"); data != reply.end() && data->is_object()) return std::move(*data);
  if (reply.contains("payload") && reply.contains("signature")) return std::move(reply);
  return std::nullopt;
}

std::optional<DomainConfigDocument> verifyEnvelope(const json::Json& envelope, const DomainConfigKeys& keys) {
  if (!envelope.is_object()) return std::nullopt;
  const std::string* algorithm = textMember(envelope, "algorithm");
  const std::string* keyId = textMember(envelope, "key_id");
  const std::string* payload = textMember(envelope, "payload");
  const std::string* signature = textMember(envelope, "signature");
  if (!algorithm || *algorithm != "ed25519" || !keyId || !payload || !signature) return std::nullopt;

  auto key = keys.find(*keyId);
  if (key == keys.end()) return std::nullopt;
  const std::optional<crypto::Bytes> publicKey = crypto::base64Decode(key->second);
  const std::optional<crypto::Bytes> payloadBytes = crypto::base64Decode(*payload);
  const std::optional<crypto::Bytes> signatureBytes = crypto::base64Decode(*signature);
  if (!publicKey || !payloadBytes || !signatureBytes) return std::nullopt;
  if (!crypto::ed25519Verify(*publicKey, *payloadBytes, *signatureBytes)) return std::nullopt;

  // The reader refuses text that is not UTF-8.
  json::Result<json::Json> document = json::parse(crypto::toString(*payloadBytes));
  if (!document.ok() || !document.value().is_object()) return std::nullopt;
  return DomainConfigDocument::tryParse(document.value());
}

}  // namespace korvel::app

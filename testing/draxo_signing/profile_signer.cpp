#include "testing/draxo_signing/profile_signer.h"

#include "lib/crypto/base64.h"
#include "lib/crypto/sha256.h"
#include "lib/crypto/signature_contexts.h"
#include "lib/json/writer.h"

namespace korvel::testing::draxo_signing {

std::string routingText(const core::split::Plan& plan) {
  return json::writeCompact(plan.toJson(), json::Utf8Policy::ReplaceInvalid).value();
}

core::draxo::ProfileEnvelope signPayload(const TestTrustRoot& root, crypto::ByteView payload, std::string routing) {
  core::draxo::ProfileEnvelope envelope;
  envelope.Routing = std::move(routing);
  envelope.SchemaVersion = 1;
  envelope.KeyID = root.keyId();
  envelope.Payload = crypto::base64Encode(payload);
  envelope.Signature = crypto::base64Encode(root.sign(crypto::kDraxoProfileContext, payload));
  return envelope;
}

core::draxo::ProfileEnvelope signProfile(const TestTrustRoot& root, core::draxo::Profile profile,
                                         const core::split::Plan* plan) {
  std::string routing;
  if (plan) {
    routing = routingText(*plan);
    profile.RoutingSHA256 = crypto::sha256Hex(crypto::asBytes(routing));
  }
  const std::string payload = profile.marshalJSON();
  return signPayload(root, crypto::asBytes(payload), std::move(routing));
}

}  // namespace korvel::testing::draxo_signing

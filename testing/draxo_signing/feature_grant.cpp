#include "testing/draxo_signing/feature_grant.h"

#include "lib/crypto/base64.h"
#include "lib/crypto/signature_contexts.h"
#include "lib/json/writer.h"
#include "lib/time/rfc3339.h"

namespace korvel::testing::draxo_signing {

json::Json FeatureGrant::toJson() const {
  return json::Json{{"kind", Kind},
                    {"schema_version", SchemaVersion},
                    {"service_id", ServiceID},
                    {"device_id", DeviceID},
                    {"canary", Canary},
                    {"features", Features},
                    {"issued_at", time::formatRfc3339(IssuedAt)},
                    {"expires_at", time::formatRfc3339(ExpiresAt)}};
}

std::string FeatureGrant::marshalJSON() const {
  return json::writeCompact(toJson(), json::Utf8Policy::ReplaceInvalid).value();
}

json::Json signGrantPayload(const TestTrustRoot& root, crypto::ByteView payload, json::Json options) {
  if (!options.is_object()) options = json::Json::object();
  options["schema_version"] = 1;
  options["key_id"] = root.keyId();
  options["payload"] = crypto::base64Encode(payload);
  options["signature"] = crypto::base64Encode(root.sign(crypto::kDraxoGrantContext, payload));
  return options;
}

json::Json signFeatureGrant(const TestTrustRoot& root, const FeatureGrant& grant, json::Json options) {
  const std::string payload = grant.marshalJSON();
  return signGrantPayload(root, crypto::asBytes(payload), std::move(options));
}

std::string startOptionsText(const json::Json& options) {
  return json::writeCompact(options, json::Utf8Policy::ReplaceInvalid).value();
}

std::string signedStartOptionsText(const TestTrustRoot& root, const FeatureGrant& grant, json::Json options) {
  return startOptionsText(signFeatureGrant(root, grant, std::move(options)));
}

}  // namespace korvel::testing::draxo_signing

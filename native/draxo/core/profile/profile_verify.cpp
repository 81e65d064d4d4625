// VerifyProfile: from the envelope's bytes to a verified profile, check by check. Every
// refusal is PolicyDenied (FeatureUnsupported for the required features) and says nothing
// of which check failed, except the two numbers no session could carry.

#include <limits>
#include <memory>
#include <utility>

#include "lib/crypto/base64.h"
#include "lib/crypto/ed25519.h"
#include "lib/crypto/sha256.h"
#include "lib/crypto/signature_contexts.h"
#include "lib/ssh/public_key.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/profile/node_address.h"
#include "native/draxo/core/profile/profile.h"
#include "native/draxo/core/profile/single_key.h"
#include "native/draxo/core/split/matcher.h"
#include "native/draxo/core/wire/strict_json.h"

namespace korvel::core::draxo {
namespace {

constexpr std::int64_t kMaxWireNumber = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kMaxCredentialKeyIDBytes = 128;

runtime::Error denied() { return PolicyDenied.err(); }

// The envelope's base64 members: standard alphabet, padding required, no stray bits.
std::optional<crypto::Bytes> strictBase64(std::string_view text) {
  return crypto::base64Decode(text, crypto::Base64Alphabet::Standard, crypto::MissingPadding::Refuse);
}

runtime::Error checkSettings(const Profile& p, time::WallTime now) {
  if (p.Protocol != kProtocolName || p.ProfileSchemaVersion != 1 || p.WireMajor != kProtocolMajor) return denied();
  if (!validDeviceID(p.DeviceID) || p.Subsystem != kProtocolName) return denied();
  if (p.ExpiresAt <= now || p.ExpiresAt > now + kMaxProfileLifetime) return denied();
  if (p.Endpoint.Port == 0) return denied();
  if (p.Endpoint.Username != std::string(kNodeUserPrefix) + p.DeviceID.substr(0, 24)) return denied();
  if (p.MTU != kProfileMTU) return denied();
  if (p.Credential.KeyID.empty() || p.Credential.KeyID.size() > kMaxCredentialKeyIDBytes) return denied();
  if (!validNodeHost(p.Endpoint.Host)) return denied();
  if (!p.Endpoint.IPv6.empty() && !publicIPv6(p.Endpoint.IPv6)) return denied();
  const std::vector<std::string>& features = p.RequiredFeatures;
  if (!validFeatures(features) || features.size() < 2 || features.size() > 3 || !contains(features, kFeatureTCP) ||
      !contains(features, kFeatureUDP) || (features.size() == 3 && !contains(features, kFeatureIPv6))) {
    return FeatureUnsupported.err();
  }
  if (p.DNS.size() != 1 || p.DNS.front() != kProfileDNS) return denied();
  if (!p.TunnelIPv6.empty() && !publicIPv6(p.TunnelIPv6)) return denied();
  if (!parseSingleKey(p.Endpoint.HostKey)) return denied();
  return {};
}

// Fills each further node's missing port and user name from the primary node and checks it.
runtime::Error checkEndpoints(Profile& p) {
  for (ProfileEndpoint& endpoint : p.Endpoints) {
    if (endpoint.Port == 0) endpoint.Port = p.Endpoint.Port;
    if (endpoint.Username.empty()) endpoint.Username = p.Endpoint.Username;
    if (endpoint.Username != p.Endpoint.Username) return denied();
    if (!validNodeHost(endpoint.Host)) return denied();
    if (!endpoint.IPv6.empty() && !publicIPv6(endpoint.IPv6)) return denied();
    if (!parseSingleKey(endpoint.HostKey)) return denied();
  }
  return {};
}

runtime::Error checkCredential(const Profile& p) {
  const auto key = parseSingleKey(p.Credential.PublicKey);
  if (!key || key->type() != ssh::kKeyTypeEd25519) return denied();
  return {};
}

// The plan the envelope carries beside the signed payload, bound to it by its digest.
runtime::Error attachRouting(Profile& p, const std::string& routing) {
  if (p.RoutingSHA256.empty()) return routing.empty() ? runtime::Error{} : denied();
  if (crypto::sha256Hex(crypto::asBytes(routing)) != p.RoutingSHA256) return denied();
  if (routing.size() > split::kMaxPlanTextBytes) return denied();
  auto plan = split::DecodePlan(routing);
  if (!plan) return denied();
  if (plan->Revision < 1 || plan->EntryServiceID.empty()) return denied();
  if (plan->Revision > kMaxWireNumber) {
    // The Hello carries the revision as a 32-bit number, so every session of this profile
    // would be refused: say so now rather than fail each dial later.
    return codeErrorWithText(PolicyDenied, PolicyDenied.Error() + ": routing revision " +
                                               std::to_string(plan->Revision) + " outside 0 to 4294967295");
  }
  if (!split::NewMatcher(*plan)) return denied();
  p.Routing = std::move(*plan);
  return {};
}

// The payload's numbers are all 32-bit on the wire; a wider one (a city id of 2^32) is
// named rather than lost among the other refusals.
runtime::Error payloadReadError(const runtime::Error& err) {
  if (!runtime::is(err, ErrNumberRefused())) return denied();
  return codeErrorWithText(PolicyDenied, PolicyDenied.Error() +
                                             ": the profile holds a number outside 0 to 4294967295 "
                                             "(city ids and every other number are 32-bit): " +
                                             err.message());
}

}  // namespace

runtime::Result<std::shared_ptr<const Profile>> VerifyProfile(crypto::ByteView data, const TrustRoots& trust,
                                                               time::WallTime now) {
  if (data.size() > kMaxEnvelopeBytes) return denied();
  ProfileEnvelope envelope;
  if (StrictJSON(data, envelope) || envelope.SchemaVersion != 1) return denied();
  const auto root = trust.find(envelope.KeyID);
  if (root == trust.end() || root->second.size() != crypto::kEd25519PublicKeySize) return denied();
  const std::optional<crypto::Bytes> payload = strictBase64(envelope.Payload);
  if (!payload || payload->size() > kMaxProfilePayloadBytes) return denied();
  const std::optional<crypto::Bytes> signature = strictBase64(envelope.Signature);
  if (!signature) return denied();
  const crypto::Bytes message = crypto::concat({crypto::asBytes(crypto::kDraxoProfileContext), *payload});
  if (signature->size() != crypto::kEd25519SignatureSize || !crypto::ed25519Verify(root->second, message, *signature)) {
    return denied();
  }

  auto profile = std::make_shared<Profile>();
  if (auto err = StrictJSON(*payload, *profile)) return payloadReadError(err);
  if (auto err = checkSettings(*profile, now)) return err;
  if (auto err = checkEndpoints(*profile)) return err;
  if (auto err = checkCredential(*profile)) return err;
  if (auto err = attachRouting(*profile, envelope.Routing)) return err;
  if (!validFreeProfile(*profile)) return denied();
  profile->_verified = true;
  return std::shared_ptr<const Profile>(std::move(profile));
}

}  // namespace korvel::core::draxo

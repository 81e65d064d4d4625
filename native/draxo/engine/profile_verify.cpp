#include "native/draxo/engine/profile_verify.h"

#include "lib/crypto/base64.h"
#include "lib/crypto/bytes.h"
#include "lib/json/reader.h"

namespace korvel::core::engine {
namespace {

constexpr std::size_t kSigningKeyBytes = 32;

runtime::Error failure(const char* text) { return runtime::Error::make(runtime::ErrorKind::invalidArgument, text); }

}  // namespace

runtime::Result<std::shared_ptr<const draxo::Profile>> verifyEnvelope(std::string_view envelope,
                                                                      std::string_view roots, time::WallTime now) {
  if (roots.size() > kMaxRootsBytes || envelope.size() > draxo::kMaxEnvelopeBytes) {
    return failure("DRAXO profile too large");
  }
  json::Result<json::Json> parsed = json::parseStrict(roots);
  if (!parsed || !parsed->is_object()) return failure("DRAXO invalid roots");
  draxo::TrustRoots trust;
  for (const auto& [keyID, value] : parsed->items()) {
    if (!value.is_string()) return failure("DRAXO invalid roots");
  }
  for (const auto& [keyID, value] : parsed->items()) {
    std::optional<crypto::Bytes> key = crypto::base64Decode(value.get_ref<const std::string&>());
    if (!key || key->size() != kSigningKeyBytes) return failure("DRAXO invalid signing key");
    trust.emplace(keyID, std::move(*key));
  }
  return draxo::VerifyProfile(crypto::asBytes(envelope), trust, now);
}

}  // namespace korvel::core::engine

/*
 * Turns the roots text into a map from key id to raw key bytes and lets draxo::VerifyProfile check
 * the envelope against it. Both sizes are bounded before anything is parsed, so oversized input is
 * refused without decoding work.
 */
#include "native/draxo/start/profile_verify.h"

#include "lib/crypto/base64.h"
#include "lib/crypto/bytes.h"
#include "native/draxo/startopts/trust_roots_text.h"

namespace korvel::core::start {
namespace {

constexpr std::size_t kSigningKeyBytes = 32;

runtime::Error failure(const char* text) { return runtime::Error::make(runtime::ErrorKind::invalidArgument, text); }

}  // namespace

runtime::Result<std::shared_ptr<const draxo::Profile>> verify(std::string_view envelope,
                                                                      std::string_view roots, time::WallTime now) {
  if (roots.size() > kMaxRootsBytes || envelope.size() > draxo::kMaxEnvelopeBytes) {
    return failure("DRAXO profile too large");
  }
  runtime::Result<startopts::TrustRootTexts> texts = startopts::readTrustRootsText(roots);
  if (!texts) return texts.error();
  draxo::TrustRoots trust;
  for (const auto& [keyID, value] : *texts) {
    std::optional<crypto::Bytes> key = crypto::base64Decode(value);
    // One bad entry rejects the whole roots text, even when another key signed the envelope. A
    // 44-character padded value that decodes to 32 bytes passes.
    if (!key || key->size() != kSigningKeyBytes) return failure("DRAXO invalid signing key");
    trust.emplace(keyID, std::move(*key));
  }
  return draxo::VerifyProfile(crypto::asBytes(envelope), trust, now);
}

}  // namespace korvel::core::start

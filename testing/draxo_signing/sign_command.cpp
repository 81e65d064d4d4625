/*
 * Turns the texts given to the signing command into a signed envelope. readBoundedFile loads a
 * file under a size limit, readSeedText decodes the signing seed, and envelopeForProfileText
 * checks the profile and the optional plan, then signs them with the given root. Each step returns
 * an error instead of throwing one of its own, so a caller can stop at the first failure.
 */
#include "testing/draxo_signing/sign_command.h"

#include <fstream>
#include <iterator>

#include "lib/crypto/base64.h"
#include "lib/crypto/hex.h"
#include "lib/crypto/secure_memory.h"
#include "lib/crypto/sha256.h"
#include "lib/json/writer.h"
#include "lib/text/trim.h"
#include "native/draxo/core/wire/strict_json.h"
#include "testing/draxo_signing/profile_signer.h"

namespace korvel::testing::draxo_signing {
namespace {

runtime::Error invalid(std::string message) {
  return runtime::Error::make(runtime::ErrorKind::invalidArgument, std::move(message));
}

}  // namespace

runtime::Result<crypto::SecretBytes> readSeedText(std::string_view text) {
  const std::string_view seedText = text::trim(text);
  // The length picks the decoder. 64 characters are read as hexadecimal; no base64 seed is lost by
  // this, since 32 bytes take 44 characters in padded base64.
  std::optional<crypto::Bytes> seed =
      seedText.size() == 2 * crypto::kEd25519SeedSize ? crypto::hexDecode(seedText) : crypto::base64Decode(seedText);
  if (!seed) return invalid("the key file must hold a 32-byte seed as 64 hexadecimal digits or standard base64");
  crypto::SecretBytes secret(*seed);
  // The plain decoded copy is overwritten before the length check, so a seed of the wrong length
  // is wiped too.
  crypto::secureZero(*seed);
  if (secret.size() != crypto::kEd25519SeedSize) return invalid("the key file's seed must have 32 bytes");
  return secret;
}

runtime::Result<std::string> envelopeForProfileText(const TestTrustRoot& root, std::string_view profileJson,
                                                    std::string_view routing) {
  if (profileJson.size() > core::draxo::kMaxProfilePayloadBytes) return invalid("the profile is larger than 32 KiB");
  auto document = core::draxo::strictDocument(crypto::asBytes(profileJson));
  if (!document) return document.error().wrap("the profile is not strict JSON");
  if (!document->is_object()) return invalid("the profile is not a JSON object");
  if (!routing.empty()) {
    // The plan is decoded only to check it. The digest and the envelope use the routing text
    // exactly as given, because encoding it again could change bytes and break the match.
    if (auto plan = core::split::DecodePlan(routing); !plan) return plan.error().wrap("the routing plan");
    (*document)["routing_sha256"] = crypto::sha256Hex(crypto::asBytes(routing));
  }
  // The signature covers this compact rewriting, not the caller's text, so white space between the
  // members of the input does not reach the payload.
  auto payload = json::writeCompact(*document, json::Utf8Policy::RefuseInvalid);
  if (!payload) return invalid("the profile cannot be written: " + payload.error().message);
  return signPayload(root, crypto::asBytes(*payload), std::string(routing)).marshalJSON();
}

runtime::Result<std::string> readBoundedFile(const std::filesystem::path& path, std::size_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return invalid("cannot open " + path.string());
  std::string bytes;
  char buffer[65536];
  // The last read usually fills only part of the buffer and fails; the gcount test keeps those
  // bytes.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    // Checked after each chunk, so an oversized file is given up at most one buffer past the
    // limit.
    if (bytes.size() > maxBytes) {
      return invalid(path.string() + " holds more than " + std::to_string(maxBytes) + " bytes");
    }
  }
  // The loop ends on end of file and on a read error alike; only bad() tells the second apart.
  if (in.bad()) return invalid("cannot read " + path.string());
  return bytes;
}

}  // namespace korvel::testing::draxo_signing

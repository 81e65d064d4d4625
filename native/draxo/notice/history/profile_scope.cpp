/*
 * Derives the scope that commit() compares to decide whether a new lease continues the current
 * log. The empty string stands for failure, and prepare() turns it into an error.
 */
#include "native/draxo/notice/history/profile_scope.h"

#include "lib/crypto/bytes.h"
#include "lib/crypto/hex.h"
#include "lib/crypto/sha256.h"
#include "lib/json/json.h"
#include "lib/json/writer.h"
#include "lib/ssh/authorized_keys.h"

#include <string_view>

namespace korvel::core::notice {

namespace {

// Names what the digest is for and the layout's version; 32 bytes with its line feed.
constexpr std::string_view kScopeLabel = "korvel blocked-site history v01\n";
static_assert(kScopeLabel.size() == 32);

}  // namespace

std::string blockedHistoryProfileScope(const draxo::Profile& profile) {
  auto key = ssh::parseSingleKey(profile.Credential.PublicKey);
  if (!key) return {};
  const std::string keyDigest = crypto::sha256Hex(key->blob());
  const std::string entry = profile.Routing ? profile.Routing->EntryServiceID : std::string();
  // The array form keeps field borders: "ab","c" and "a","bc" give different text, where plain
  // joining would not.
  json::Json fields = json::Json::array({profile.DeviceID, profile.Credential.KeyID, keyDigest, entry});
  // Refusing invalid UTF-8 matters, as replacing it could give two different ids the same scope.
  auto text = json::writeCompact(fields, json::Utf8Policy::RefuseInvalid);
  if (!text) return {};
  crypto::Sha256 hasher;
  hasher.update(crypto::asBytes(kScopeLabel));
  hasher.update(crypto::asBytes(*text));
  const crypto::Sha256Digest digest = hasher.finish();
  return crypto::hexEncode(crypto::ByteView(digest.data(), digest.size()));
}

}  // namespace korvel::core::notice

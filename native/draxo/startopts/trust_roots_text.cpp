/*
 * Turns the trust roots text into a map from key id to key text, answering the same error for an
 * oversized, malformed or wrongly typed text.
 */
#include "native/draxo/startopts/trust_roots_text.h"

#include "lib/json/reader.h"

namespace korvel::core::startopts {

runtime::Result<TrustRootTexts> readTrustRootsText(std::string_view text) {
  const runtime::Error invalid = runtime::Error::make(runtime::ErrorKind::invalidArgument, "DRAXO invalid roots");
  if (text.size() > kMaxTrustRootsBytes) return invalid;
  auto document = json::parseStrict(text, {.maxDepth = 1});
  if (!document || !document->is_object()) return invalid;
  TrustRootTexts roots;
  for (const auto& [keyId, key] : document->items()) {
    // One member that is not a string fails the whole text, so no partial map gets out.
    if (!key.is_string()) return invalid;
    roots.emplace(keyId, key.get<std::string>());
  }
  return roots;
}

}  // namespace korvel::core::startopts

/*
 * Builds a proof from a loosely typed platform value, giving none at the first entry that does not
 * fit, and compares the proof's environment with a quote's.
 */
#include "app/services/store/quotes/shared_apple_app_proof.h"

#include <algorithm>

namespace korvel::app {
namespace {

// Null stands for both a missing entry and one that is not text. The pointer refers into the map,
// so it must not outlive it.
const std::string* textEntry(const toolkit::channels::EncodableValue& map, std::string_view key) {
  const toolkit::channels::EncodableValue* value = map.find(key);
  return value != nullptr ? value->getIf<std::string>() : nullptr;
}

}  // namespace

std::optional<SharedAppleAppProof> SharedAppleAppProof::fromNative(const toolkit::channels::EncodableValue& value) {
  if (!value.is<toolkit::channels::EncodableMap>()) return std::nullopt;
  const std::string* environment = textEntry(value, "environment");
  if (environment == nullptr || (*environment != "Sandbox" && *environment != "Production")) return std::nullopt;
  const std::string* token = textEntry(value, "signed_app_transaction");
  if (token == nullptr || token->empty() || token->size() > kMaxSignedAppTransaction) return std::nullopt;
  // Two dots separate three parts; their contents are not examined.
  if (std::count(token->begin(), token->end(), '.') != 2) return std::nullopt;
  return SharedAppleAppProof{.environment = *environment, .signedAppTransaction = *token};
}

// An absent quote is never permitted, and the environment must match exactly, case included.
bool SharedAppleAppProof::permits(const std::optional<SharedStoreQuote>& quote) const {
  return quote && quote->provider == "apple" && quote->available && quote->expectedEnvironment == environment;
}

}  // namespace korvel::app

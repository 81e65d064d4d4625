#pragma once

// Readers of a call's argument map as the runner reads it: a value of another type counts
// as absent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "testing/fakes/channels/recorded_call.h"

namespace korvel::testing::fakes {

inline const std::string* textArgument(const RecordedCall& call, std::string_view key) {
  const auto* v = call.argument(key);
  return v != nullptr ? v->getIf<std::string>() : nullptr;
}

// A 32- or 64-bit integer; anything else (text, real number) is absent.
inline std::optional<std::int64_t> integerArgument(const RecordedCall& call, std::string_view key) {
  const auto* v = call.argument(key);
  return v != nullptr ? v->asInteger() : std::nullopt;
}

// Only the codec's bool counts; anything else is false.
inline bool boolArgument(const RecordedCall& call, std::string_view key) {
  const auto* v = call.argument(key);
  const bool* b = v != nullptr ? v->getIf<bool>() : nullptr;
  return b != nullptr && *b;
}

inline bool hasMapArguments(const RecordedCall& call) {
  return call.arguments.getIf<toolkit::channels::EncodableMap>() != nullptr;
}

}  // namespace korvel::testing::fakes

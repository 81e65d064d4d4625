#pragma once

// Reading the runner channels' argument maps: a value of another type than the one asked
// for counts as absent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit/channels/method_call.h"

namespace korvel::runner {

// A 32- or 64-bit integer under `key`; a text, real number or anything else is none.
std::optional<std::int64_t> GetIntegerArg(const toolkit::channels::MethodCall& call, std::string_view key);
// True only for the truth value true under `key`.
bool GetBoolArg(const toolkit::channels::MethodCall& call, std::string_view key);
// The text under `key` of a map (an argument map or one nested in it); empty when the key is
// absent or holds another type.
std::string GetMapString(const toolkit::channels::EncodableMap& map, std::string_view key);

}  // namespace korvel::runner

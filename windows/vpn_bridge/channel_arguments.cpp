#include "windows/vpn_bridge/channel_arguments.h"

namespace korvel::runner {

std::optional<std::int64_t> GetIntegerArg(const toolkit::channels::MethodCall& call, std::string_view key) {
  if (call.argumentMap() == nullptr) return std::nullopt;
  const auto* value = call.argument(key);
  if (value == nullptr) return std::nullopt;
  if (const auto* small = value->getIf<std::int32_t>()) return *small;
  if (const auto* large = value->getIf<std::int64_t>()) return *large;
  return std::nullopt;
}

bool GetBoolArg(const toolkit::channels::MethodCall& call, std::string_view key) {
  if (call.argumentMap() == nullptr) return false;
  const auto* value = call.argument(key);
  const auto* flag = value != nullptr ? value->getIf<bool>() : nullptr;
  return flag != nullptr && *flag;
}

std::string GetMapString(const toolkit::channels::EncodableMap& map, std::string_view key) {
  const auto* value = map.find(key);
  const auto* text = value != nullptr ? value->getIf<std::string>() : nullptr;
  return text != nullptr ? *text : std::string();
}

}  // namespace korvel::runner

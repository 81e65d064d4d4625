#include "app/services/draxo/endpoints/draxo_ids.h"

#include <algorithm>

namespace korvel::app {

namespace {

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool isLowerHex32(std::string_view text) {
  return text.size() == 32 && std::all_of(text.begin(), text.end(), isLowerHex);
}

}  // namespace

bool isCanonicalPositive64(std::string_view text) {
  constexpr std::string_view kMax = "9223372036854775807";
  if (text.empty() || text.size() > kMax.size() || text.front() == '0') return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  // Same length: digit strings compare as their numbers.
  return text.size() < kMax.size() || text <= kMax;
}

bool isDraxoServiceID(std::string_view id) {
  if (id.starts_with("jh_")) return isLowerHex32(id.substr(3));
  return isCanonicalPositive64(id);
}

bool isDraxoDeviceID(std::string_view id) { return isLowerHex32(id); }

}  // namespace korvel::app

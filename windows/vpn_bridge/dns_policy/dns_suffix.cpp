#include "windows/vpn_bridge/dns_policy/dns_suffix.h"

#include <algorithm>

#include "lib/text/ascii_case.h"

namespace korvel::runner::dns_policy {

namespace {

bool allowedInSuffix(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

}  // namespace

std::string NormalizeDnsSuffix(std::string_view suffix) {
  // Any byte outside ASCII (a UTF-8 sequence) is rejected with the rest.
  std::string normalised = text::asciiLower(suffix);
  if (!std::all_of(normalised.begin(), normalised.end(), allowedInSuffix)) return {};
  while (!normalised.empty() && normalised.back() == '.') normalised.pop_back();
  if (normalised.empty() || normalised.size() > kDnsSuffixMaxLength || normalised.front() == '.' ||
      normalised.find("..") != std::string::npos) {
    return {};
  }
  return normalised;
}

void AddDnsSuffixCandidate(std::optional<std::string_view> suffix, DnsSuffixes& suffixes) {
  if (!suffix) return;
  std::string normalised = NormalizeDnsSuffix(*suffix);
  if (normalised.empty() || normalised == suffixes.primary ||
      std::find(suffixes.list.begin(), suffixes.list.end(), normalised) != suffixes.list.end()) {
    return;
  }
  if (suffixes.primary.empty()) {
    suffixes.primary = std::move(normalised);
  } else if (suffixes.list.size() < kDnsSuffixListLimit) {
    suffixes.list.push_back(std::move(normalised));
  }
}

}  // namespace korvel::runner::dns_policy

#include "app/services/split_tunnel/validation/split_target_validation.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "app/services/split_tunnel/validation/target_text.h"
#include "lib/netstack/ip/ip_address.h"
#include "lib/netstack/ip/ip_prefix.h"
#include "lib/text/ascii_case.h"
#include "lib/text/split.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

using netstack::IpAddress;
using netstack::IpPrefix;

std::optional<IpAddress> addressOf(std::string_view text) { return IpAddress::parse(text); }

int bitsOf(const IpAddress& address) { return address.isV4() ? 32 : 128; }

std::string networkText(const IpAddress& address, int prefix) {
  return IpPrefix::networkOf(address, static_cast<std::uint8_t>(prefix)).toString();
}

void dropTrailingDots(std::string& t) {
  while (!t.empty() && t.back() == '.') t.pop_back();
}

// A first label "*" or a label, then one or more labels; at most 253 characters.
bool isDomainName(std::string_view name) {
  if (name.size() > 253) return false;
  const std::string lowered = text::asciiLower(name);
  const std::vector<std::string_view> labels = text::split(lowered, '.');
  if (labels.size() < 2) return false;
  if (labels.front() != "*" && !target_text::isDomainLabel(labels.front())) return false;
  return std::all_of(labels.begin() + 1, labels.end(), target_text::isDomainLabel);
}

// Steps shared by isValidTarget and isNetworkTarget: an address, or exactly "address/prefix"
// with the prefix in range (brackets were removed by the normalisation already).
bool isAddressOrNetwork(const std::string& n) {
  if (addressOf(n)) return true;
  if (n.find('/') == std::string::npos) return false;
  const std::vector<std::string_view> parts = text::split(n, '/');
  if (parts.size() != 2) return false;
  const std::optional<IpAddress> address = addressOf(parts[0]);
  const std::optional<std::int64_t> prefix = target_text::signedDecimal(parts[1]);
  return address && prefix && *prefix >= 0 && *prefix <= bitsOf(*address);
}

}  // namespace

std::string stripIpBrackets(std::string_view text) {
  const std::string_view trimmed = text::trim(text);
  if (trimmed.size() > 2 && trimmed.front() == '[' && trimmed.back() == ']') {
    return std::string(text::trim(trimmed.substr(1, trimmed.size() - 2)));
  }
  return std::string(trimmed);
}

std::string normalizeTarget(std::string_view raw) {
  std::string t = text::asciiLower(text::trim(raw));
  const bool slash = t.find('/') != std::string::npos;
  if (slash && t.find("://") != std::string::npos) return t;
  if (slash) {
    dropTrailingDots(t);
    const std::vector<std::string_view> parts = text::split(t, '/');
    if (parts.size() != 2) return t;
    const std::optional<IpAddress> address = addressOf(stripIpBrackets(parts[0]));
    const std::optional<std::int64_t> prefix = target_text::signedDecimal(text::trim(parts[1]));
    if (!address || !prefix || *prefix < 0 || *prefix > bitsOf(*address)) return t;
    return networkText(*address, static_cast<int>(*prefix));
  }
  dropTrailingDots(t);
  if (std::string bare = stripIpBrackets(t); addressOf(bare)) return bare;
  if (t.size() > 1 && t.starts_with('.') && !t.starts_with("..")) t.insert(t.begin(), '*');
  if (t.starts_with("*.") && t.find('.', 2) != std::string::npos) return t.substr(2);
  return t;
}

bool isValidTarget(std::string_view raw) {
  const std::string n = normalizeTarget(raw);
  if (isAddressOrNetwork(n)) return true;
  if (n.find('/') != std::string::npos) return false;
  return isDomainName(n);
}

bool isNetworkTarget(std::string_view raw) { return isAddressOrNetwork(normalizeTarget(raw)); }

std::string canonicalNetwork(std::string_view raw) {
  const std::string n = normalizeTarget(raw);
  const std::vector<std::string_view> parts = text::split(n, '/');
  const std::optional<IpAddress> address = addressOf(stripIpBrackets(parts[0]));
  if (!address) throw std::invalid_argument("canonicalNetwork: \"" + n + "\" is no network target");
  const int bits = bitsOf(*address);
  int prefix = bits;
  if (parts.size() == 2) {
    const std::optional<std::int64_t> written = target_text::signedDecimal(text::trim(parts[1]));
    if (written) prefix = static_cast<int>(std::clamp<std::int64_t>(*written, 0, bits));
  }
  return networkText(*address, prefix);
}

SplitTargets splitTargets(const std::vector<std::string>& raw) {
  SplitTargets out;
  auto addOnce = [](std::vector<std::string>& list, std::string value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(std::move(value));
  };
  for (const std::string& entry : raw) {
    if (isNetworkTarget(entry)) {
      addOnce(out.networks, canonicalNetwork(entry));
    } else if (isValidTarget(entry)) {
      addOnce(out.domains, normalizeTarget(entry));
    }
  }
  return out;
}

}  // namespace korvel::app

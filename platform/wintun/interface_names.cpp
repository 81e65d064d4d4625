/*
 * Turns free-text adapter names into Linux interface names, trying a fixed table first, then names
 * that are valid already, then a rewrite that replaces bytes and shortens. Nothing is stored
 * between calls.
 */
#include "platform/wintun/interface_names.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "lib/crypto/fnv1a.h"
#include "lib/text/ascii_case.h"

namespace korvel::platform::wintun {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kKnownNames{{
    {"KorvelVPN DRAXO", "korvel-draxo"},
    {"KorvelVPN", "korvel"},
}};

bool allowedByte(unsigned char c) { return std::isalnum(c) || c == '-' || c == '_' || c == '.'; }

// Stable across runs and builds, which a name must be.
std::uint32_t nameHash(std::string_view text) { return crypto::fnv1a32(text); }

}  // namespace

bool validInterfaceName(std::string_view name) {
  if (name.empty() || name.size() > kMaxInterfaceName || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (!allowedByte(c)) return false;
  }
  return true;
}

std::string linuxInterfaceName(std::string_view adapterName) {
  for (const auto& [adapter, interface] : kKnownNames) {
    if (adapterName == adapter) return std::string(interface);
  }
  if (adapterName.empty()) return {};
  if (validInterfaceName(adapterName)) return std::string(adapterName);
  std::string out;
  bool lastDash = false;
  for (unsigned char c : adapterName) {
    if (allowedByte(c)) {
      out += text::asciiLower(static_cast<char>(c));
      // A dash from the input also absorbs the blanks after it, so "a- b" gives "a-b".
      lastDash = c == '-';
    } else if (!lastDash) {
      out += '-';
      lastDash = true;
    }
  }
  // A name of blanks alone ends up as "-", and "." comes through unchanged, so such results are
  // replaced by a usable word.
  if (out == "-" || out == "." || out == "..") out = "adapter";
  if (out.size() > kMaxInterfaceName) {
    char suffix[8];
    // Hashes the original name, so names that differ only in case still feed the hash differently.
    // 10 bytes, a dash and 4 digits make exactly 15.
    std::snprintf(suffix, sizeof suffix, "-%04x", static_cast<unsigned>(nameHash(adapterName) & 0xffff));
    out = out.substr(0, 10) + suffix;
  }
  return out;
}

}  // namespace korvel::platform::wintun

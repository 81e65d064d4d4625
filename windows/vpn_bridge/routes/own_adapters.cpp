#include "windows/vpn_bridge/routes/own_adapters.h"

#include <array>
#include <string>

#include "lib/text/ascii_case.h"

namespace korvel::runner::routes {

namespace pw = platform::win;

namespace {

constexpr std::array<std::string_view, 2> kOwnWords = {"korvel", "wintun"};

constexpr std::array<std::string_view, 20> kVpnVendorWords = {
    "wan miniport", "l2tp",        "ipsec",       "ikev2",     "pptp",          "sstp",  "cisco",
    "anyconnect",   "openconnect", "fortinet",    "fortissl",  "globalprotect", "pANGP", "juniper",
    "pulse secure", "ivanti",      "check point", "sonicwall", "zscaler",       "kerio"};

template <std::size_t N>
bool mentionsAny(std::string_view name, const std::array<std::string_view, N>& words) {
  const std::string folded = text::asciiLower(name);
  for (const auto word : words) {
    if (folded.find(text::asciiLower(word)) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

bool NameMentionsOwnAdapter(std::string_view name) { return mentionsAny(name, kOwnWords); }

bool IsOwnAdapter(const pw::InterfaceRow& row) {
  return NameMentionsOwnAdapter(row.alias) || NameMentionsOwnAdapter(row.description);
}

bool IsOtherVpnAdapter(const pw::AdapterEntry* adapter, pw::InterfaceLuid leaveOut) {
  if (!adapter || !adapter->operUp || adapter->type == pw::InterfaceType::softwareLoopback) return false;
  if (leaveOut != 0 && adapter->luid == leaveOut) return false;
  if (NameMentionsOwnAdapter(adapter->friendlyName) || NameMentionsOwnAdapter(adapter->description)) return false;
  if (adapter->type == pw::InterfaceType::ppp) return true;
  return mentionsAny(adapter->friendlyName, kVpnVendorWords) || mentionsAny(adapter->description, kVpnVendorWords);
}

}  // namespace korvel::runner::routes

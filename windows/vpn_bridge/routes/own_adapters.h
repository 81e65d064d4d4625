#pragma once

// Which adapters are this product's own and which belong to another VPN. Names and words
// compare with ASCII letters folded to lower case.
//
//   NameMentionsOwnAdapter("KorvelVPN-OVPN");   // true ("korvel")
//   IsOtherVpnAdapter(ciscoAnyConnect, 0);       // true, unless its names mention ours

#include <string_view>

#include "platform/win/iphelper/iphelper_rows.h"

namespace korvel::runner::routes {

// True when the text contains "korvel" or "wintun": every adapter this product makes
// ("KorvelVPN", "KorvelVPN-OVPN", "KorvelVPN DRAXO", "wintun") is named so.
bool NameMentionsOwnAdapter(std::string_view name);

// An interface of this product, by its alias or its description.
bool IsOwnAdapter(const platform::win::InterfaceRow& row);

// Up, not a loopback, not `leaveOut` (0: none), not ours; and a PPP adapter, or one whose
// friendly name or description names a VPN vendor.
bool IsOtherVpnAdapter(const platform::win::AdapterEntry* adapter, platform::win::InterfaceLuid leaveOut);

}  // namespace korvel::runner::routes

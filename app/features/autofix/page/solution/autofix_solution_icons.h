#pragma once

// Glyphs of the icon font that the trouble-shooter's solution and outcome views draw.

#include "platform/toolkit/ui/material/icon.h"

namespace korvel::app::autofix_page::icons {

// A badge with a tick: a solution that is ready.
inline const toolkit::ui::IconData verified{0xef76};
// The kinds of solution: two opposed arrows (another protocol), two arrows in a circle (a
// new address), a map pin (another location), a wrench in a ring (the server rebuilt), a
// forking route (an entry in front of the server), a phone with a cog (the device itself),
// a support agent with a headset (no fix).
inline const toolkit::ui::IconData swapArrows{0xe8d4};
inline const toolkit::ui::IconData renew{0xe863};
inline const toolkit::ui::IconData mapPin{0xe0c8};
inline const toolkit::ui::IconData wrenchRing{0xef48};
inline const toolkit::ui::IconData forkRoute{0xebac};
inline const toolkit::ui::IconData phoneSetup{0xe0de};
inline const toolkit::ui::IconData supportAgent{0xf0e2};

inline const toolkit::ui::IconData thumbUp{0xe8dc};
inline const toolkit::ui::IconData shoppingBag{0xf1cc};
inline const toolkit::ui::IconData priceTag{0xf05b};
inline const toolkit::ui::IconData tick{0xe5ca};
// An exclamation mark in a filled circle.
inline const toolkit::ui::IconData error{0xe000};
inline const toolkit::ui::IconData chatBubble{0xe0ca};
inline const toolkit::ui::IconData lightningBolt{0xea0b};
// The back arrow, left to right and right to left.
inline const toolkit::ui::IconData arrowBack{0xe5c4};
inline const toolkit::ui::IconData arrowForward{0xe5c8};

// The route diagram: the user, a country without a flag, the open internet, the tunnel's
// lock and the arrows' chevrons.
inline const toolkit::ui::IconData person{0xe7fd};
inline const toolkit::ui::IconData globe{0xe80b};
inline const toolkit::ui::IconData globeMeridians{0xe894};
inline const toolkit::ui::IconData lock{0xe897};

}  // namespace korvel::app::autofix_page::icons

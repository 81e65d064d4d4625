#pragma once

// The glyphs and colours of flow C's checks page and its custom check sheet, beyond those of
// the flow B/C kit (nopay_kit_look.h).

#include "app/features/nopay/screens/sheets/kit/nopay_sheet_look.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/material/icon.h"

namespace korvel::app::nopay_c_look {

inline const toolkit::ui::IconData power{0xe8ac};
inline const toolkit::ui::IconData globe{0xe80b};
inline const toolkit::ui::IconData play{0xe1c4};
inline const toolkit::ui::IconData people{0xe7fb};
inline const toolkit::ui::IconData chat{0xe0ca};
inline const toolkit::ui::IconData house{0xe88a};
inline const toolkit::ui::IconData speed{0xe9e4};
inline const toolkit::ui::IconData pin{0xe0c8};
inline const toolkit::ui::IconData infinity{0xeb3d};
inline const toolkit::ui::IconData globeSearch{0xe2db};

// Time running out, a refused address.
inline constexpr toolkit::ui::Color warning = NopaySheetLook::orange;
// The power badge while the tunnel is not (yet) connected.
inline constexpr toolkit::ui::Color idle{0xFF6B7A99};
// The ladder's fill runs from the accent to the good green.
inline constexpr toolkit::ui::Color fillFrom{0xFF3D7BFF};
inline constexpr toolkit::ui::Color fillTo{0xFF34C77B};
// The bars' track and the outline of a stage still ahead.
inline constexpr toolkit::ui::Color track{0x1FFFFFFF};
inline constexpr toolkit::ui::Color outline{0x4DFFFFFF};
// The ground of the cards (connection, checks list) and their border.
inline constexpr toolkit::ui::Color card{0x14FFFFFF};
inline constexpr toolkit::ui::Color cardBorder{0x1FFFFFFF};

}  // namespace korvel::app::nopay_c_look

#pragma once

// Glyphs of the icon font that the shared widgets use beyond the toolkit's own Icons.

#include "platform/toolkit/ui/material/icon.h"

namespace korvel::app::AppIcons {

inline const toolkit::ui::IconData bolt{0xea0b};
inline const toolkit::ui::IconData wifiOff{0xe648};
inline const toolkit::ui::IconData shield{0xe9e0};
inline const toolkit::ui::IconData openInNew{0xe89e};
// Points to the start of a right-to-left row: the "go on" chevron there.
inline const toolkit::ui::IconData chevronLeft{0xe5cb};
// The back arrow of a right-to-left page.
inline const toolkit::ui::IconData arrowForward{0xe5c8};
// The inbox bell of the home bar.
inline const toolkit::ui::IconData bell{0xe7f4};
// The sign-in screen's alternatives: a QR code, and a phone with a lock (approve on a
// signed-in device).
inline const toolkit::ui::IconData qrCode{0xef6b};
inline const toolkit::ui::IconData phonelinkLock{0xe0dc};
// A site a rule blocked; a broken link (split destinations without an exit).
inline const toolkit::ui::IconData block{0xe14b};
inline const toolkit::ui::IconData linkOff{0xe16f};
// A server (a place known by its address); a route that splits (split tunnelling).
inline const toolkit::ui::IconData server{0xe875};
inline const toolkit::ui::IconData alternateRoute{0xe0b6};

}  // namespace korvel::app::AppIcons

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
// A padlock (a note about secure connections).
inline const toolkit::ui::IconData lock{0xe897};
inline const toolkit::ui::IconData linkOff{0xe16f};
// A server (a place known by its address); a route that splits (split tunnelling).
inline const toolkit::ui::IconData server{0xe875};
inline const toolkit::ui::IconData alternateRoute{0xe0b6};
// A network (a server's address families); a globe (traffic that leaves directly).
inline const toolkit::ui::IconData router{0xe328};
inline const toolkit::ui::IconData globe{0xe80b};

// The settings page's account card and update entries.
inline const toolkit::ui::IconData person{0xe7fd};
inline const toolkit::ui::IconData logout{0xe9ba};
inline const toolkit::ui::IconData alternateEmail{0xe0e6};
inline const toolkit::ui::IconData switchAccount{0xe9ed};
inline const toolkit::ui::IconData systemUpdate{0xe62a};
inline const toolkit::ui::IconData restart{0xf053};
inline const toolkit::ui::IconData arrowDownward{0xe5db};
inline const toolkit::ui::IconData checkCircle{0xe86c};
inline const toolkit::ui::IconData errorOutline{0xe001};
inline const toolkit::ui::IconData cardGiftcard{0xe8f6};
inline const toolkit::ui::IconData contentCopy{0xe14d};
inline const toolkit::ui::IconData contentPaste{0xe14f};
inline const toolkit::ui::IconData helpOutline{0xe8fd};

// The battery saver (its entry, sheet and explanation rows) and the Draxo diagnostics sheet.
inline const toolkit::ui::IconData batterySaver{0xefde};
inline const toolkit::ui::IconData eco{0xea35};
inline const toolkit::ui::IconData bedtime{0xef44};
inline const toolkit::ui::IconData speed{0xe9e4};
inline const toolkit::ui::IconData bugReport{0xe868};
inline const toolkit::ui::IconData send{0xe163};
inline const toolkit::ui::IconData deleteOutline{0xe92e};
inline const toolkit::ui::IconData radioChecked{0xe837};
inline const toolkit::ui::IconData radioUnchecked{0xe836};
// The guest banner of a shared service and the upgrade to a personal one.
inline const toolkit::ui::IconData people{0xe7fb};
inline const toolkit::ui::IconData workspacePremium{0xe7af};

// The settings page's shortcuts and entries.
inline const toolkit::ui::IconData login{0xea77};
inline const toolkit::ui::IconData autorenew{0xe863};
inline const toolkit::ui::IconData history{0xe889};
inline const toolkit::ui::IconData share{0xe80d};
inline const toolkit::ui::IconData devices{0xe1b1};
inline const toolkit::ui::IconData groupAdd{0xe7f0};
inline const toolkit::ui::IconData language{0xe894};
inline const toolkit::ui::IconData desktopWindows{0xe30c};
inline const toolkit::ui::IconData link{0xe157};
inline const toolkit::ui::IconData tv{0xe333};
inline const toolkit::ui::IconData terminal{0xeb8e};
inline const toolkit::ui::IconData supportAgent{0xf0e2};
// Split destinations and presets: traffic that leaves directly (up, out of the tunnel), a
// warning (a missing or down exit), a choice still to make, a custom preset.
inline const toolkit::ui::IconData arrowUpward{0xe5d8};
inline const toolkit::ui::IconData warning{0xe002};
inline const toolkit::ui::IconData touchApp{0xe913};
inline const toolkit::ui::IconData bookmark{0xe866};
// The location split page's rule cards and preset library: edit, move up or down, fold.
inline const toolkit::ui::IconData edit{0xe3c9};
inline const toolkit::ui::IconData keyboardArrowUp{0xe316};
inline const toolkit::ui::IconData keyboardArrowDown{0xe313};
inline const toolkit::ui::IconData expandMore{0xe5cf};
inline const toolkit::ui::IconData expandLess{0xe5ce};
inline const toolkit::ui::IconData cloudOff{0xe2c1};

// A grid of applications: the application route presets and a program without an icon.
inline const toolkit::ui::IconData apps{0xe5c3};

// The configuration files page: a protocol's files, and saving one of them.
inline const toolkit::ui::IconData folder{0xe2c7};
inline const toolkit::ui::IconData fileDownload{0xe2c4};

// A company building: the company invitation strip.
inline const toolkit::ui::IconData business{0xe0af};
// The company's administrator (the policy notice of a company service).
inline const toolkit::ui::IconData adminPanelSettings{0xef3d};
// A company page whose account changed under it.
inline const toolkit::ui::IconData syncProblem{0xe629};

// The port screens: a hub of protocols, custom settings, waiting and syncing, a busy
// backend, added and removed slots, files to download again.
inline const toolkit::ui::IconData hub{0xe9f4};
inline const toolkit::ui::IconData tune{0xe429};
inline const toolkit::ui::IconData schedule{0xe8b5};
inline const toolkit::ui::IconData sync{0xe627};
inline const toolkit::ui::IconData hourglassTop{0xea5b};
inline const toolkit::ui::IconData addCircleOutline{0xe148};
inline const toolkit::ui::IconData remove{0xe15b};
inline const toolkit::ui::IconData download{0xf090};
// A price tag (an applied promo code).
inline const toolkit::ui::IconData localOffer{0xe54e};
// The free notifications condition (a ringing bell, a read e-mail), and the service
// history's cards (a payment, a restore).
inline const toolkit::ui::IconData notificationsActive{0xe7f7};
inline const toolkit::ui::IconData markEmailRead{0xf18c};
inline const toolkit::ui::IconData payment{0xe8a1};
inline const toolkit::ui::IconData restore{0xe8b3};
// The paired entry's notices: a last day, a set-up under way, an entry waiting to start, a
// switch, a hold.
inline const toolkit::ui::IconData timerOutlined{0xe425};
inline const toolkit::ui::IconData cloudSync{0xeb5a};
inline const toolkit::ui::IconData powerSettingsNew{0xe8ac};
inline const toolkit::ui::IconData swapHoriz{0xe8d4};
inline const toolkit::ui::IconData pauseCircleOutline{0xe1a2};

// The referral page: spending the balance, asking for a payout, the weekly payout, and the
// marks of its history rows.
inline const toolkit::ui::IconData shoppingBag{0xf1cc};
inline const toolkit::ui::IconData wallet{0xe850};
inline const toolkit::ui::IconData eventRepeat{0xeb7b};
inline const toolkit::ui::IconData personOutline{0xe7ff};
inline const toolkit::ui::IconData verified{0xef76};
inline const toolkit::ui::IconData undo{0xe166};
inline const toolkit::ui::IconData taskAlt{0xe2e6};

}  // namespace korvel::app::AppIcons

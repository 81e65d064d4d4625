/*
 * Names the strings by which the page's widgets are keyed. The views wrap them in string value
 * keys, and the tests find the widgets by the same text, in places spelled out literally as with
 * "server-settings-back", so a changed value must be changed there too.
 */
#pragma once

// The fixed keys of the server settings page's own controls and lines (the embedded sections
// and the operations carry their own).

namespace korvel::app::server_settings_keys {

inline constexpr const char* kBack = "server-settings-back";
inline constexpr const char* kScroll = "server-settings-scroll";
inline constexpr const char* kPlace = "server-settings-place";
inline constexpr const char* kExternalTitle = "server-settings-external-title";
// One badge widget carries either this key or the shared one, chosen by whether the server is
// external.
inline constexpr const char* kExternalBadge = "server-settings-external-badge";
inline constexpr const char* kSharedBadge = "server-settings-shared-badge";
inline constexpr const char* kServiceId = "server-settings-service-id";
inline constexpr const char* kIpv4 = "server-settings-ipv4";
inline constexpr const char* kIpv6 = "server-settings-ipv6";
inline constexpr const char* kPaidUntil = "server-settings-paid-until";
inline constexpr const char* kEntryStatus = "server-settings-entry-status";
inline constexpr const char* kPairEntryChooseKind = "pair-entry-choose-kind";
inline constexpr const char* kOperationPanel = "server-settings-operation-panel";
// The three split exit keys are handed to the steps as plain strings, not as ready-made keys.
inline constexpr const char* kSplitExitRestart = "split-exit-restart";
inline constexpr const char* kSplitExitChangeIp = "split-exit-change-ip";
inline constexpr const char* kSplitExitChangeLocation = "split-exit-change-location";
inline constexpr const char* kCorporateSpeedLimit = "corporate-speed-limit";
inline constexpr const char* kGuestBanner = "server-settings-guest-banner";
inline constexpr const char* kGuestSpeedLimit = "guest-speed-limit";
inline constexpr const char* kGuestOpenSharing = "guest-open-sharing";
inline constexpr const char* kOpenShareVpn = "open-share-vpn";
inline constexpr const char* kOpenProtocolConfigFiles = "open-protocol-config-files";
inline constexpr const char* kSharedProtocolConfigsUpgrade = "shared-protocol-configs-upgrade";
// Both error lines can stand at once, so each needs its own key.
inline constexpr const char* kActionError = "server-settings-action-error";
inline constexpr const char* kRedeployError = "server-settings-redeploy-error";
// Shared by all phases of the redeploy line.
inline constexpr const char* kQuickRedeployStatus = "quick-redeploy-status";

}  // namespace korvel::app::server_settings_keys

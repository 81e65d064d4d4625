#pragma once

// The settings page's control keys: the shortcuts, the entries of its groups, their switches
// and the page's own buttons.

namespace korvel::app::settings_page_keys {

inline constexpr const char* kAccount = "settings-account";
inline constexpr const char* kLogin = "settings-login";
inline constexpr const char* kErrorText = "settings-error-text";
inline constexpr const char* kLogoutConfirm = "settings-logout-confirm";
inline constexpr const char* kLogoutCancel = "settings-logout-cancel";

inline constexpr const char* kSubscriptions = "settings-subscriptions";
inline constexpr const char* kServiceHistory = "settings-service-history";
inline constexpr const char* kSharing = "settings-sharing";
inline constexpr const char* kDevices = "settings-devices";
inline constexpr const char* kExternalServer = "settings-external-server";
inline constexpr const char* kReferral = "settings-referral";
inline constexpr const char* kGifts = "settings-gifts";

inline constexpr const char* kNotifications = "settings-notifications";
inline constexpr const char* kLanguage = "settings-language";
inline constexpr const char* kTray = "settings-tray";

inline constexpr const char* kKillSwitch = "settings-kill-switch-page";
inline constexpr const char* kLocalDns = "settings-local-dns";
inline constexpr const char* kAdBlockDns = "settings-adblock-dns";
inline constexpr const char* kAdBlockDnsToggle = "adblock-dns-toggle";
inline constexpr const char* kRireConnect = "settings-rire-connect";
inline constexpr const char* kTvConsoles = "settings-tv-consoles";
inline constexpr const char* kCliControl = "settings-cli-control";
inline constexpr const char* kCliControlToggle = "windows-cli-control-toggle";
inline constexpr const char* kDraxoDiagnostics = "settings-draxo-diagnostics";

inline constexpr const char* kSupport = "settings-support";
inline constexpr const char* kAbout = "settings-about";
inline constexpr const char* kDeleteAccount = "settings-delete-account";

// The pills of the entries that show a value.
inline constexpr const char* kNotificationsPill = "settings-notifications-pill";
inline constexpr const char* kLanguagePill = "settings-language-pill";
inline constexpr const char* kDraxoModePill = "settings-draxo-mode-pill";
inline constexpr const char* kAboutPill = "settings-about-pill";

}  // namespace korvel::app::settings_page_keys

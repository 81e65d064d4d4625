#pragma once

// The settings page's value labels: the texts its pills and its about entry show, computed
// from the stored values they describe. Keys are translated with `texts`.
//
//   draxoModeBadgeLabel("d2")                         // "DRAXO 2"
//   currentLanguageLabel("ja")                        // "JA"
//   aboutAppSubtitle(texts, "1.4.2+310")              // about_app_subtitle_version {1.4.2 (310)}
//   aboutAppVersionBadge("1.4.2+310")                 // "v1.4.2"

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

// "DRAXO 1" for "d1", "DRAXO 2" for "d2", "Auto" for anything else; fixed texts.
std::string draxoModeBadgeLabel(std::string_view mode);
// The mode pill is highlighted for every mode but "auto".
bool draxoModeHighlighted(std::string_view mode);

// The language of a locale's language code (canonical form, so "iw" counts as "he"): the
// language's own name when it is one of the app's languages, else the code in upper case.
std::string currentLanguageLabel(std::string_view languageCode);

// "about_app_subtitle_version" with {version}: the client version as a version label
// ("1.4.2+310" reads "1.4.2 (310)"), trimmed; "about_app_subtitle" when that is empty.
std::string aboutAppSubtitle(const toolkit::l10n::Localizations& texts, std::string_view clientVersion);
// "v" and the client version's part before its first "+", trimmed; empty when that part is.
std::string aboutAppVersionBadge(std::string_view clientVersion);

// "settings_badge_active_vpns" with {count} for two or more cached services, else
// "settings_badge_subscriptions".
std::string subscriptionsBadgeLabel(const toolkit::l10n::Localizations& texts, std::size_t cachedServices);

}  // namespace korvel::app

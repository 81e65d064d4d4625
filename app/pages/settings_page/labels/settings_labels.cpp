/*
 * Turns stored values into the short texts the settings page shows, keeping no state, so a caller
 * asks again whenever a value changes. An input without a text of its own falls back to a plainer
 * one.
 */
#include "app/pages/settings_page/labels/settings_labels.h"

#include "app/localization/app_language.h"
#include "app/services/update/version_label.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "platform/toolkit/l10n/locale.h"

namespace korvel::app {

std::string draxoModeBadgeLabel(std::string_view mode) {
  if (mode == "d1") return "DRAXO 1";
  if (mode == "d2") return "DRAXO 2";
  return "Auto";
}

bool draxoModeHighlighted(std::string_view mode) { return mode != "auto"; }

// The code is canonicalised before the lookup because the table is compared by exact match.
std::string currentLanguageLabel(std::string_view languageCode) {
  const std::string code = toolkit::l10n::canonicalLanguageCode(languageCode);
  for (const AppLanguage& language : AppLanguage::all()) {
    if (language.code == code) return language.nativeName;
  }
  return text::asciiUpper(code);
}

std::string aboutAppSubtitle(const toolkit::l10n::Localizations& texts, std::string_view clientVersion) {
  // `version` is a view, so the label it is cut from stays in a named local that outlives it.
  const std::string label = versionLabel(clientVersion);
  const std::string_view version = text::trim(label);
  if (version.empty()) return texts.tr("about_app_subtitle");
  return texts.tr("about_app_subtitle_version", {{"version", std::string(version)}});
}

std::string aboutAppVersionBadge(std::string_view clientVersion) {
  // Without a "+", find gives npos and substr keeps the whole text: "1.4.2" becomes "v1.4.2",
  // while "+310" leaves nothing and yields no badge.
  const std::string_view marketing = text::trim(clientVersion.substr(0, clientVersion.find('+')));
  if (marketing.empty()) return "";
  return "v" + std::string(marketing);
}

std::string subscriptionsBadgeLabel(const toolkit::l10n::Localizations& texts, std::size_t cachedServices) {
  // Zero and one share the plain text; the count appears from 2 on.
  if (cachedServices >= 2) return texts.tr("settings_badge_active_vpns", {{"count", std::to_string(cachedServices)}});
  return texts.tr("settings_badge_subscriptions");
}

}  // namespace korvel::app

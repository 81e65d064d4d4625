#include "app/services/notifications/notifier/notification_details.h"

#include <array>
#include <utility>

#include "app/localization/app_language.h"
#include "app/localization/app_locale.h"
#include "app/services/notifications/targets/renewal_target.h"

namespace korvel::app::notifier {
namespace {

// Fixed in the app rather than in the translation files: the button is built where no
// translation table may be loaded yet (a reminder scheduled for a later run).
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kPayLabels{{
    {"en", "Pay"},
    {"ru", "Оплатить"},
    {"zh", "付款"},
    {"pt", "Pagar"},
    {"es", "Pagar"},
    {"de", "Bezahlen"},
    {"fr", "Payer"},
    {"tr", "Öde"},
    {"it", "Paga"},
    {"id", "Bayar"},
    {"ur", "ادائیگی کریں"},
    {"ar", "ادفع"},
}};

}  // namespace

std::string notificationLanguage(const std::optional<std::string>& language) {
  if (!language) return AppLocale::code();
  for (const AppLanguage& known : AppLanguage::all()) {
    if (known.code == *language) return *language;
  }
  return "en";
}

std::string payLabel(std::string_view language) {
  for (const auto& [code, label] : kPayLabels) {
    if (code == language) return std::string(label);
  }
  return "Pay";
}

std::optional<plugins::NotificationButton> reminderButton(std::string_view payload, std::string shownPayload,
                                                          std::string_view language) {
  if (!renewal_target::renewalServiceId(payload)) return std::nullopt;
  return plugins::NotificationButton{payLabel(language), std::move(shownPayload)};
}

plugins::NotificationButton blockedNoticeButton(const BlockedOsNotice& notice) {
  return {notice.actionTitle, notice.payload()};
}

}  // namespace korvel::app::notifier

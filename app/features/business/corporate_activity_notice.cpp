/*
 * Asks the user to acknowledge the company's activity notice before connecting and answers with a
 * yes or no. The navigator to show it on comes from a function registered through
 * setRootNavigator, so prompt can be called without a build context. Until that function is set,
 * and again after reset, the answer is no. Nothing is remembered here: each call with a usable
 * navigator shows the dialog.
 */
#include "app/features/business/corporate_activity_notice.h"

#include <optional>
#include <utility>

#include "app/localization/app_locale.h"
#include "app/services/business/corporate_activity_consent.h"
#include "app/widgets/dialogs.h"
#include "platform/toolkit/ui/foundation/key.h"

namespace korvel::app {

using toolkit::async::Future;

std::function<toolkit::ui::NavigatorState*()> CorporateActivityNotice::_rootNavigator;

void CorporateActivityNotice::setRootNavigator(std::function<toolkit::ui::NavigatorState*()> rootNavigator) {
  _rootNavigator = std::move(rootNavigator);
}

void CorporateActivityNotice::reset() { _rootNavigator = nullptr; }

Future<bool> CorporateActivityNotice::prompt(std::string company, int retentionDays) {
  // Asked for at each prompt, so a navigator replaced since the registration is picked up.
  toolkit::ui::NavigatorState* navigator = _rootNavigator ? _rootNavigator() : nullptr;
  // With nowhere to show the notice the answer is false at once, the same as a refusal.
  if (navigator == nullptr || !navigator->mounted()) return toolkit::async::makeReadyFuture(false);
  const bool russian = AppLocale::code() == "ru";
  AppConfirmDialogRequest request;
  request.title = (russian ? "Рабочий VPN · " : "Work VPN · ") + company;
  request.message =
      std::string(russian ? "Уведомление показывается один раз для вашего аккаунта в этой компании, на всех "
                            "устройствах."
                          : "This notice is shown once for your account in this company, across all devices.") +
      "\n\n" + CorporateActivityConsent::description(russian, retentionDays) + "\n\n" +
      (russian ? "Настройки компании, группы или сотрудника определяют, включена ли запись. Их изменение и "
                 "изменение категорий не требуют повторного подтверждения."
               : "Company, group and employee settings determine whether recording is on. Changes to these "
                 "settings or categories do not require another acknowledgement.");
  request.confirmText = russian ? "Понятно, подключить" : "Understood, connect";
  request.cancelText = russian ? "Отмена" : "Cancel";
  request.confirmKey = toolkit::ui::ValueKey<std::string>::make("corporate-activity-notice-accept");
  // A tap beside the dialog must not count as an answer.
  request.barrierDismissible = false;
  // Only an explicit confirmation gives true; a dialog that ends without a choice yields no value
  // and counts as false.
  return showAppConfirmDialog(navigator->context(), std::move(request)).then([](const std::optional<bool>& choice) {
    return choice.value_or(false);
  });
}

}  // namespace korvel::app

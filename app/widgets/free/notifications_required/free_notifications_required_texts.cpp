/*
 * Supplies the dialog's wording in Russian, Chinese or English, with the shared plan's price set
 * into it. The price is settled first by one function and passed as finished text to the other,
 * which places it in the body and in the shared button's label. Each language fills the same
 * twelve fields, so a new text has to be added in all three places; one left out would keep its
 * default value without an error.
 */
#include "app/widgets/free/notifications_required/free_notifications_required_texts.h"

namespace korvel::app {

namespace {

// Holds the currency sign but no period, because each language adds its own "per month" after the
// price.
constexpr const char* kFallbackSharedPrice = "$1.99";

}  // namespace

// Falls back in two cases: there is no upsell at all, or it has no monthly sum for the shared
// plan. A sum that is present is returned as it stands, without reformatting.
std::string freeNotificationsSharedPrice(const std::optional<FreeUpsell>& upsell) {
  if (upsell) {
    if (std::optional<std::string> price = upsell->sharedMonthSum()) return *price;
  }
  return kFallbackSharedPrice;
}

FreeNotificationsRequiredTexts freeNotificationsRequiredTexts(const std::string& languageCode,
                                                              const std::string& price) {
  // The match is exact, so "RU" or "ru-RU" would get the English texts; callers pass the bare
  // lower-case language code.
  if (languageCode == "ru") {
    return {
        .badge = "УСЛОВИЕ ТАРИФА FREE · PUSH + EMAIL",
        .title = "Для работы тарифа FREE включите Push и Email-уведомления",
        .body = "На аккаунтах без платных услуг тариф FREE работает только при включённых Push и "
                "Email-уведомлениях. При их отключении FREE автоматически выключается. На платных тарифах "
                "(SHARED от " + price + "/мес. и PERSONAL с 7 днями триала) это требование не действует.",
        .pushTitle = "Push-уведомления приложения",
        .pushDescription = "Статус сессии FREE, важные уведомления и предложения",
        .emailTitle = "Email-уведомления на почту аккаунта",
        .emailDescription = "Уведомления о работе тарифа FREE и сервисные письма",
        .chipEnabled = "Включено",
        .chipDisabled = "Выключено",
        .enableButton = "Включить Push и Email и запустить FREE",
        .sharedButton = "Выбрать SHARED (" + price + "/мес.) — без условий",
        .personalButton = "Попробовать PERSONAL (до 400 Мбит/с, свой IP)",
    };
  }
  // The price stands directly after the plan's name here, with no word for "from": "$1.99" reads
  // "SHARED $1.99/月".
  if (languageCode == "zh") {
    return {
        .badge = "FREE 套餐条件 · PUSH + 邮件通知",
        .title = "开启 Push 与邮件通知以启用 FREE 套餐",
        .body = "在没有付费服务的账户上，FREE 套餐需要同时开启 Push 和邮件通知才能运行；关闭通知后 FREE "
                "会自动停用。付费套餐（SHARED " + price + "/月 及 PERSONAL 7 天试用）无此限制。",
        .pushTitle = "应用 Push 通知",
        .pushDescription = "FREE 会话状态、重要通知与优惠提醒",
        .emailTitle = "账户邮箱通知",
        .emailDescription = "FREE 套餐状态与服务邮件",
        .chipEnabled = "已开启",
        .chipDisabled = "未开启",
        .enableButton = "开启 Push 和邮件并连接 FREE",
        .sharedButton = "选择 SHARED (" + price + "/月) — 无通知限制",
        .personalButton = "体验 PERSONAL（最高 400 Mbps，独立 IP）",
    };
  }
  // English has no condition of its own, so every other code, an empty one included, still gets a
  // full set of texts. With "$1.99" the button reads "Choose SHARED ($1.99/mo) — no conditions".
  return {
      .badge = "FREE PLAN CONDITION · PUSH + EMAIL",
      .title = "Enable Push & Email notifications to use the FREE plan",
      .body = "On accounts without paid services, the FREE plan requires all Push and Email notifications to be "
              "enabled. Turning them off pauses FREE automatically. Paid plans (SHARED from " + price +
              "/mo and PERSONAL with 7-day trial) have no notification requirement.",
      .pushTitle = "App Push notifications",
      .pushDescription = "FREE session status, important alerts & offers",
      .emailTitle = "Account Email notifications",
      .emailDescription = "FREE plan updates and service notifications",
      .chipEnabled = "Enabled",
      .chipDisabled = "Disabled",
      .enableButton = "Enable Push & Email and connect FREE",
      .sharedButton = "Choose SHARED (" + price + "/mo) — no conditions",
      .personalButton = "Try PERSONAL (up to 400 Mbps, dedicated IP)",
  };
}

}  // namespace korvel::app

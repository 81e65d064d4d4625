/*
 * Picks built-in texts by language code for the e-mail switch and the free plan's banner. Both
 * functions first reduce the code to one of three languages, then return a filled struct, so an
 * unknown code gets English and never an empty text. Nothing is stored between calls.
 */
#include "app/features/notifications_settings/notifications_fixed_texts.h"

namespace korvel::app::notifications_page {

namespace {

enum class TextLanguage { russian, chinese, english };

TextLanguage textLanguage(std::string_view language) {
  // The whole code must match, in lower case: "ru" gives Russian, but "ru-RU", "RU" and an empty
  // code all end up as English.
  if (language == "ru") return TextLanguage::russian;
  if (language == "zh") return TextLanguage::chinese;
  return TextLanguage::english;
}

}  // namespace

EmailSwitchTexts emailSwitchTexts(std::string_view language) {
  switch (textLanguage(language)) {
    case TextLanguage::russian:
      // Filled by position, title then description. Both are strings, so swapped texts would still
      // compile.
      return {"Email-уведомления на почту аккаунта",
              "Сервисные уведомления, напоминания о продлении и условия тарифа FREE"};
    case TextLanguage::chinese:
      return {"账户邮箱通知", "服务通知、续费提醒及 FREE 套餐状态"};
    // English leaves the switch for the return below it, which also gives the function a result on
    // every path.
    case TextLanguage::english:
      break;
  }
  return {"Account Email notifications", "Service alerts, renewal reminders, and FREE plan updates"};
}

FreeBannerTexts freeBannerTexts(std::string_view language, bool conditionMet) {
  switch (textLanguage(language)) {
    case TextLanguage::russian:
      // The order is badge, headline, explanation, button. The condition changes only the first
      // two; the explanation and the button are the same either way, so hiding the button is up to
      // the caller.
      return {conditionMet ? "УСЛОВИЕ ТАРИФА FREE ВЫПОЛНЕНО" : "ТРЕБУЕТСЯ ДЛЯ РАБОТЫ ТАРИФА FREE",
              conditionMet ? "Push и Email-уведомления включены — тариф FREE активен"
                           : "При выключенных Push или Email тариф FREE отключается",
              "Для бесплатного тарифа FREE (если на аккаунте нет платных услуг) должны быть включены все Push и "
              "Email-уведомления. На платных тарифах SHARED и PERSONAL уведомления можно отключать свободно.",
              "Включить все Push и Email для FREE"};
    case TextLanguage::chinese:
      return {conditionMet ? "已满足 FREE 套餐条件" : "FREE 套餐运行条件",
              conditionMet ? "Push 与邮件通知已开启 — FREE 套餐可用" : "关闭 Push 或邮件通知将自动停用 FREE 套餐",
              "在无付费服务的账户上，FREE 套餐要求开启全部 Push 和邮件通知。付费套餐（SHARED / PERSONAL）可自由关闭通知。",
              "开启全部 Push 和邮件通知"};
    case TextLanguage::english:
      break;
  }
  // Neighbouring literals are joined with nothing between them, so the space that ends the first
  // part of the explanation must stay.
  return {conditionMet ? "FREE PLAN CONDITION MET" : "REQUIRED FOR FREE PLAN",
          conditionMet ? "Push & Email notifications enabled — FREE plan is active"
                       : "Turning off Push or Email notifications pauses the FREE plan",
          "On accounts without paid services, the FREE plan requires all Push and Email notifications to stay "
          "enabled. Paid plans (SHARED & PERSONAL) allow turning off notifications freely.",
          "Enable all Push & Email for FREE"};
}

}  // namespace korvel::app::notifications_page

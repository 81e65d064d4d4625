/*
 * Holds the fixed texts per language and builds notification bodies from them. A language code is
 * cut to its language part and looked up in one shared table, and the public functions copy the
 * entry's texts into strings of their own. Bodies are put together in two stages: bodyWith joins
 * the site placeholder to a second line, and fillBlockedOsBody later replaces the placeholders
 * with the event's host and rule.
 */
#include "app/services/notifications/blocked/notices/blocked_os_text.h"

#include <map>

namespace korvel::app {

namespace {

// One language's texts: the notice's title, the second line of the rule body, the button,
// the second line of the company body, then the history's three texts.
struct LanguageTexts {
  const char* title;
  // Carries the "{rule}" placeholder in every language. A translation without it would silently
  // leave the rule out of the notification.
  const char* ruleLine;
  const char* actionTitle;
  // Has no placeholder, so a company notice does not name the rule that matched.
  const char* companyLine;
  const char* waiting;
  const char* unavailable;
  const char* notifySubtitle;
};

// Built on the first call and shared from then on, so references into it stay valid until the
// process ends. std::less<> lets find take a string_view without building a string. Entries are
// filled by position and all fields have the same type: two swapped texts would still compile, and
// a missing last one would be a null pointer, which must not be turned into a std::string.
const std::map<std::string, LanguageTexts, std::less<>>& table() {
  static const auto* texts = new std::map<std::string, LanguageTexts, std::less<>>{  // never freed
      {"en",
       {"Site blocked", "Blocked by rule: {rule}", "Why is it blocked?", "The site is blocked by your company's rules",
        "Waiting for the VPN history", "Block history is unavailable",
        "System notifications show the site and matched rule. Availability depends on system permissions and the "
        "running VPN."}},
      {"ru",
       {"Сайт заблокирован", "Заблокировано правилом: {rule}", "Почему заблокировано",
        "Сайт закрыт правилами вашей компании", "Ожидаем историю VPN", "История блокировок недоступна",
        "Системное уведомление показывает сайт и сработавшее правило. Доступность зависит от разрешений системы и "
        "работающего VPN."}},
      {"zh",
       {"网站已被阻止", "被规则阻止：{rule}", "为什么被阻止？", "该网站已被贵公司的规则阻止", "正在等待 VPN 历史记录",
        "阻止历史记录不可用", "系统通知显示网站及匹配的规则。是否可用取决于系统权限和正在运行的 VPN。"}},
      {"pt",
       {"Site bloqueado", "Bloqueado pela regra: {rule}", "Por que está bloqueado?",
        "O site está bloqueado pelas regras da sua empresa", "Aguardando o histórico da VPN",
        "Histórico de bloqueios indisponível",
        "As notificações do sistema mostram o site e a regra correspondente. A disponibilidade depende das permissões "
        "do sistema e da VPN em execução."}},
      {"es",
       {"Sitio bloqueado", "Bloqueado por la regla: {rule}", "¿Por qué está bloqueado?",
        "El sitio está bloqueado por las reglas de tu empresa", "Esperando el historial de la VPN",
        "El historial de bloqueos no está disponible",
        "Las notificaciones del sistema muestran el sitio y la regla coincidente. La disponibilidad depende de los "
        "permisos del sistema y de la VPN activa."}},
      {"de",
       {"Website blockiert", "Durch Regel blockiert: {rule}", "Warum ist sie blockiert?",
        "Die Website ist durch die Regeln Ihres Unternehmens gesperrt", "VPN-Verlauf wird erwartet",
        "Blockierungsverlauf nicht verfügbar",
        "Systembenachrichtigungen zeigen die Website und die passende Regel. Die Verfügbarkeit hängt von "
        "Systemberechtigungen und dem laufenden VPN ab."}},
      {"fr",
       {"Site bloqué", "Bloqué par la règle : {rule}", "Pourquoi est-il bloqué ?",
        "Le site est bloqué par les règles de votre entreprise", "En attente de l’historique VPN",
        "Historique des blocages indisponible",
        "Les notifications système affichent le site et la règle correspondante. Leur disponibilité dépend des "
        "autorisations système et du VPN actif."}},
      {"tr",
       {"Site engellendi", "Kural tarafından engellendi: {rule}", "Neden engellendi?",
        "Site, şirketinizin kurallarıyla engellendi", "VPN geçmişi bekleniyor", "Engelleme geçmişi kullanılamıyor",
        "Sistem bildirimleri siteyi ve eşleşen kuralı gösterir. Kullanılabilirlik sistem izinlerine ve çalışan "
        "VPN’e bağlıdır."}},
      {"it",
       {"Sito bloccato", "Bloccato dalla regola: {rule}", "Perché è bloccato?",
        "Il sito è bloccato dalle regole della tua azienda", "In attesa della cronologia VPN",
        "Cronologia dei blocchi non disponibile",
        "Le notifiche di sistema mostrano il sito e la regola corrispondente. La disponibilità dipende dalle "
        "autorizzazioni di sistema e dalla VPN attiva."}},
      {"id",
       {"Situs diblokir", "Diblokir oleh aturan: {rule}", "Mengapa diblokir?", "Situs diblokir oleh aturan perusahaan Anda",
        "Menunggu riwayat VPN", "Riwayat pemblokiran tidak tersedia",
        "Notifikasi sistem menampilkan situs dan aturan yang cocok. Ketersediaan bergantung pada izin sistem dan VPN "
        "yang berjalan."}},
      {"ur",
       {"سائٹ بلاک ہے", "اس اصول سے بلاک: {rule}", "کیوں بلاک ہے؟", "یہ سائٹ آپ کی کمپنی کے اصولوں سے بند ہے",
        "VPN کی تاریخ کا انتظار ہے", "بلاک کی تاریخ دستیاب نہیں",
        "سسٹم کی اطلاع سائٹ اور لاگو اصول دکھاتی ہے۔ دستیابی سسٹم کی اجازتوں اور چلتے VPN پر منحصر ہے۔"}},
      {"ar",
       {"الموقع محظور", "محظور بالقاعدة: {rule}", "لماذا هو محظور؟", "الموقع محظور بموجب قواعد شركتك", "بانتظار سجل VPN",
        "سجل الحظر غير متاح", "تعرض إشعارات النظام الموقع والقاعدة المطابقة. يعتمد توفرها على أذونات النظام وتشغيل VPN."}},
  };
  return *texts;
}

// Without a separator the whole code is looked up. The match is exact, so "PT" is not found and
// gets English. The fallback dereferences its result unchecked, so the "en" entry must stay in the
// table.
const LanguageTexts& lookUp(std::string_view languageCode) {
  // "pt_BR", "zh-Hans": the language part decides.
  const std::string_view language = languageCode.substr(0, languageCode.find_first_of("-_"));
  const auto& texts = table();
  auto found = texts.find(language);
  return found != texts.end() ? found->second : texts.find("en")->second;
}

// Puts the host on a line of its own, in the same place for rule and company bodies.
std::string bodyWith(const char* secondLine) { return std::string("{site}\n") + secondLine; }

// Replaces in one pass from left to right. The search resumes behind the placeholder in the source
// text, so an inserted value is not searched again, even if it contains the placeholder. The
// placeholder must not be empty: it would match at the same position forever.
std::string replaceAll(std::string_view text, std::string_view placeholder, std::string_view value) {
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at = text.find(placeholder); at != std::string_view::npos; at = text.find(placeholder, from)) {
    out.append(text.substr(from, at - from));
    out.append(value);
    from = at + placeholder.size();
  }
  // Copies what follows the last match, or the whole text if there was none.
  out.append(text.substr(from));
  return out;
}

}  // namespace

BlockedOsText BlockedOsText::forLanguage(std::string_view languageCode) {
  const LanguageTexts& texts = lookUp(languageCode);
  return {texts.title, bodyWith(texts.ruleLine), texts.actionTitle};
}

// Only the body differs for a company. For "de_AT" and true, the title and button stay German and
// the second line becomes the German company sentence.
BlockedOsText BlockedOsText::forSource(std::string_view languageCode, bool company) {
  BlockedOsText text = forLanguage(languageCode);
  if (company) text.body = bodyWith(lookUp(languageCode).companyLine);
  return text;
}

// The same lookup as for notifications, so both fall back to English for the same codes.
BlockedOsText::History BlockedOsText::historyForLanguage(std::string_view languageCode) {
  const LanguageTexts& texts = lookUp(languageCode);
  return {texts.waiting, texts.unavailable, texts.notifySubtitle};
}

// With "ads.example" and "ads", the English template becomes "ads.example\nBlocked by rule: ads".
// A "{site}" inside the rule stays as it is, since that pass is already over.
std::string fillBlockedOsBody(std::string_view bodyTemplate, std::string_view site, std::string_view rule) {
  // The host is filled in first, so a rule placeholder inside it would be filled too; the
  // hosts that reach here (blockedOsSafeDisplay) hold no braces.
  return replaceAll(replaceAll(bodyTemplate, "{site}", site), "{rule}", rule);
}

}  // namespace korvel::app

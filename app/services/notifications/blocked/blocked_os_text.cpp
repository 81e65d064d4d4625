/*
 * Supplies the blocked-sites page with its texts in the app's language. A language code is cut
 * down to its language part and looked up in a table built once; a language without an entry gets
 * the English texts, so the caller always receives a full set.
 */
#include "app/services/notifications/blocked_os_text.h"

#include <map>

namespace korvel::app {

namespace {

// The table is built on the first call and deliberately never freed, so references into it stay
// valid until the process ends, even while other statics are being destroyed.
const std::map<std::string, BlockedOsText::History>& histories() {
  // The texts are matched to fields by position: the list before the tunnel has started, the list
  // being unavailable, then the label of the notice switch. A new language must keep that order,
  // since swapped texts would still compile.
  static const auto* table = new std::map<std::string, BlockedOsText::History>{
      {"en", {"The list of blocked sites appears once the tunnel has started.",
              "The list of blocked sites is not available right now.",
              "Tell me when a split rule blocks a site."}},
      {"ar", {"تظهر قائمة المواقع المحظورة بعد بدء تشغيل النفق.", "قائمة المواقع المحظورة غير متاحة حالياً.",
              "أخبرني عندما تحظر قاعدة تقسيم موقعاً."}},
      {"de", {"Die Liste der blockierten Seiten erscheint, sobald der Tunnel gestartet ist.",
              "Die Liste der blockierten Seiten ist gerade nicht verfügbar.",
              "Benachrichtige mich, wenn eine Aufteilungsregel eine Seite blockiert."}},
      {"es", {"La lista de sitios bloqueados aparece cuando el túnel se ha iniciado.",
              "La lista de sitios bloqueados no está disponible ahora.",
              "Avisarme cuando una regla de división bloquee un sitio."}},
      {"fr", {"La liste des sites bloqués apparaît une fois le tunnel démarré.",
              "La liste des sites bloqués n’est pas disponible pour le moment.",
              "Me prévenir lorsqu’une règle de répartition bloque un site."}},
      {"id", {"Daftar situs yang diblokir muncul setelah terowongan dimulai.",
              "Daftar situs yang diblokir sedang tidak tersedia.",
              "Beri tahu saya saat aturan pemisahan memblokir situs."}},
      {"it", {"L’elenco dei siti bloccati compare quando il tunnel è avviato.",
              "L’elenco dei siti bloccati non è disponibile ora.",
              "Avvisami quando una regola di suddivisione blocca un sito."}},
      {"pt", {"A lista de sites bloqueados aparece quando o túnel tiver iniciado.",
              "A lista de sites bloqueados não está disponível agora.",
              "Avisar-me quando uma regra de divisão bloquear um site."}},
      {"ru", {"Список заблокированных сайтов появится после запуска туннеля.",
              "Список заблокированных сайтов сейчас недоступен.",
              "Сообщать, когда правило разделения блокирует сайт."}},
      {"tr", {"Engellenen siteler listesi tünel başladıktan sonra görünür.",
              "Engellenen siteler listesi şu anda kullanılamıyor.",
              "Bir bölme kuralı bir siteyi engellediğinde bana bildir."}},
      {"ur", {"ٹنل شروع ہونے کے بعد بلاک شدہ سائٹس کی فہرست نظر آئے گی۔",
              "بلاک شدہ سائٹس کی فہرست اس وقت دستیاب نہیں۔",
              "جب تقسیم کا کوئی اصول کسی سائٹ کو بلاک کرے تو مجھے بتائیں۔"}},
      {"zh", {"隧道启动后将显示被拦截网站的列表。", "被拦截网站的列表暂时不可用。", "当分流规则拦截网站时通知我。"}},
  };
  return *table;
}

}  // namespace

// Returns a copy, so the caller may keep or change it without touching the table.
BlockedOsText::History BlockedOsText::historyForLanguage(const std::string& languageCode) {
  // "pt_BR", "zh-Hans": the language part decides.
  const std::string language = languageCode.substr(0, languageCode.find_first_of("-_"));
  // For "pt_BR" the separator is at index 2, which leaves "pt"; for "de" none is found and the
  // whole code is used. The lookup is case-sensitive, so "PT" falls back to English.
  const auto& table = histories();
  auto found = table.find(language);
  // An empty code also ends at "en". That entry must stay in the table, because at() throws when
  // the key is missing.
  return found != table.end() ? found->second : table.at("en");
}

}  // namespace korvel::app

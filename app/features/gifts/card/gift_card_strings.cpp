/*
 * Loads a language's texts from the asset bundle, keeps them per language and picks single texts
 * and plural forms out of them. A caller loads first and passes the result on; a null result is
 * accepted by the lookups, which then find nothing. Failures while reading end as null rather than
 * as an exception.
 */
#include "app/features/gifts/card/gift_card_strings.h"

#include <exception>
#include <map>

#include "lib/json/reader.h"
#include "platform/toolkit/l10n/locale.h"
#include "platform/toolkit/l10n/plural_rules.h"

namespace korvel::app {

namespace {

std::map<std::string, std::shared_ptr<const json::Json>>& cache() {
  static auto* kept = new std::map<std::string, std::shared_ptr<const json::Json>>;  // never freed
  return *kept;
}

// A language code of letters and "-" or "_" only, so that the asset name stays in its folder.
bool plainLanguage(const std::string& lang) {
  if (lang.empty() || lang.size() > 16) return false;
  for (char c : lang) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_')) return false;
  }
  return true;
}

// The search goes on behind the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty, or the loop would not end.
void replaceAll(std::string& text, std::string_view from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::shared_ptr<const json::Json> GiftCardStrings::load(const toolkit::ui::AssetBundleRef& bundle,
                                                        const std::string& lang) {
  // The kept texts come first, so a language once read needs no bundle any more.
  if (auto kept = cache().find(lang); kept != cache().end()) return kept->second;
  if (!bundle || !plainLanguage(lang)) return nullptr;
  try {
    const QByteArray bytes = bundle->load(std::string(kTranslationsFolder) + "/" + lang + ".json");
    // The view points into the loaded bytes, which therefore have to live until the parse is done.
    std::optional<json::Json> read =
        json::readBounded(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), kMaxFileBytes);
    if (!read || !read->is_object()) return nullptr;
    auto texts = std::make_shared<const json::Json>(std::move(*read));
    cache()[lang] = texts;
    return texts;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Returns a copy, which stays valid when the texts are dropped.
std::optional<std::string> GiftCardStrings::lookup(const json::Json* texts, std::string_view key) {
  if (!texts || !texts->is_object()) return std::nullopt;
  auto found = texts->find(key);
  if (found == texts->end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// The fixed cases are settled before the locale's rule is asked. Outside Arabic a rule's "zero"
// becomes "other" and its "two" becomes "few", so those two names are looked up for Arabic alone.
std::string_view GiftCardStrings::termForm(const std::string& lang, std::int64_t months) {
  const bool arabic = lang == "ar";
  if (months == 1) return "one";
  if (arabic && months == 0) return "zero";
  if (arabic && months == 2) return "two";
  const toolkit::l10n::PluralCategory category =
      toolkit::l10n::PluralRules::forLocale(toolkit::l10n::Locale(lang)).select(static_cast<double>(months));
  if (!arabic && category == toolkit::l10n::PluralCategory::zero) return "other";
  if (!arabic && category == toolkit::l10n::PluralCategory::two) return "few";
  return toolkit::l10n::pluralCategoryName(category);
}

std::string GiftCardStrings::term(const json::Json* texts, const std::string& lang, std::int64_t months) {
  const std::string count = std::to_string(months);
  // For 5 months in Russian this asks for the "many" line, then for "other"; with no texts at all
  // the result is "5".
  std::optional<std::string> line = lookup(texts, "zel_duration.month." + std::string(termForm(lang, months)));
  if (!line) line = lookup(texts, "zel_duration.month.other");
  if (!line) return count;
  replaceAll(*line, "{count}", count);
  return *line;
}

void GiftCardStrings::forgetForTesting() { cache().clear(); }

}  // namespace korvel::app

#pragma once

// Checks one language's translation file against the English one, as the shipped files must
// hold: every English key with a non-empty text, no key English lacks, the same placeholders,
// and each plural text with exactly the forms the language's CLDR plural rules name.
//
// Keys are the dotted keys the app looks up ({"a": {"one": ...}} gives "a.one"). A plural
// text is a key whose last part is a plural category ("zel_duration.month.one"); its forms
// are grouped under the rest of the key ("zel_duration.month").

#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "lib/json/reader.h"
#include "platform/toolkit/l10n/plural_rules.h"
#include "platform/toolkit/l10n/translation_loader.h"

namespace korvel::app::translation_check {

using Problems = std::vector<std::string>;
using Texts = std::map<std::string, std::string, std::less<>>;

// The plural categories CLDR gives `language` (through ICU's rule data: "ru" one, few, many,
// other). ICU answers the root rules, "other" alone, for a language it does not know.
inline std::set<std::string> pluralCategoriesOf(const std::string& language) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(icu::Locale(language.c_str()), status));
  std::set<std::string> categories;
  if (U_FAILURE(status) || !rules) return categories;
  std::unique_ptr<icu::StringEnumeration> keywords(rules->getKeywords(status));
  if (U_FAILURE(status) || !keywords) return categories;
  int32_t length = 0;
  while (const char* keyword = keywords->next(&length, status)) {
    if (U_FAILURE(status)) break;
    categories.emplace(keyword, static_cast<std::size_t>(length));
  }
  return categories;
}

// The placeholders of a text as the app fills them ("{name}", "{}" for a positional one),
// sorted, so two texts may place them in different orders.
inline std::vector<std::string> placeholdersOf(std::string_view text) {
  std::vector<std::string> found;
  for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
    std::size_t end = open + 1;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) != 0 || text[end] == '_')) ++end;
    if (end < text.size() && text[end] == '}') found.emplace_back(text.substr(open, end - open + 1));
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Names every language writes as English does: the product, its engine, outside services.
inline const std::vector<std::string> kKeptNames = {"Korvel VPN", "KorvelVPN", "Draxo", "DRAXO", "Trustpilot"};

inline std::size_t occurrences(std::string_view text, std::string_view name) {
  std::size_t count = 0;
  for (std::size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + name.size())) ++count;
  return count;
}

// The kept names `text` writes differently from `english` (missing, translated, re-cased).
inline std::vector<std::string> namesChanged(std::string_view english, std::string_view text) {
  std::vector<std::string> changed;
  for (const std::string& name : kKeptNames) {
    if (occurrences(english, name) != occurrences(text, name)) changed.push_back("\"" + name + "\"");
  }
  return changed;
}

inline std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : " ") + part;
  return out.empty() ? "(none)" : out;
}
inline std::string joined(const std::set<std::string>& parts) { return joined(std::vector<std::string>(parts.begin(), parts.end())); }

// A translation file's text, read with the loader's size bound, then through the strict
// reader, which refuses what the app's reader would quietly settle (a key given twice, invalid
// UTF-8). Problems name the file.
inline std::optional<json::Json> readDocument(const std::filesystem::path& path, Problems& problems) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) {
    problems.push_back(path.string() + ": cannot read: " + error.message());
    return std::nullopt;
  }
  if (size > toolkit::l10n::AssetTranslationLoader::kMaxFileBytes) {
    problems.push_back(path.string() + ": larger than the loader accepts");
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad()) {
    problems.push_back(path.string() + ": cannot read");
    return std::nullopt;
  }
  auto document = json::parseStrict(text);
  if (!document) {
    problems.push_back(path.string() + ": " + std::string(json::kindName(document.error().kind)) + " at byte " +
                       std::to_string(document.error().offset) + ": " + document.error().message);
    return std::nullopt;
  }
  return std::move(document).value();
}

// The document's texts by dotted key. Anything but an object at the top, and members that
// are neither texts nor objects, are problems: the app would show the key instead.
inline Texts textsOf(const json::Json& document, const std::string& name, Problems& problems) {
  Texts texts;
  if (!document.is_object()) {
    problems.push_back(name + ": the top level is not an object");
    return texts;
  }
  struct Walk {
    Texts& texts;
    const std::string& name;
    Problems& problems;
    void operator()(const json::Json& object, const std::string& prefix) const {
      for (const auto& [member, value] : object.items()) {
        std::string key = prefix.empty() ? member : prefix + "." + member;
        if (value.is_string()) {
          texts.insert_or_assign(std::move(key), value.get<std::string>());
        } else if (value.is_object()) {
          (*this)(value, key);
        } else {
          problems.push_back(name + ": \"" + key + "\" is a JSON " + value.type_name() + ", not a text");
        }
      }
    }
  };
  Walk{texts, name, problems}(document, "");
  return texts;
}

// One file's texts split into plain texts and plural texts (base key -> category -> text).
struct Shape {
  Texts plain;
  std::map<std::string, Texts, std::less<>> plurals;
};

inline Shape shapeOf(const Texts& texts) {
  Shape shape;
  for (const auto& [key, text] : texts) {
    const std::size_t dot = key.rfind('.');
    if (dot != std::string::npos && toolkit::l10n::pluralCategoryFromName(std::string_view(key).substr(dot + 1))) {
      shape.plurals[key.substr(0, dot)][key.substr(dot + 1)] = text;
    } else {
      shape.plain[key] = text;
    }
  }
  return shape;
}

inline std::set<std::string> keysOf(const Texts& forms) {
  std::set<std::string> keys;
  for (const auto& [category, text] : forms) keys.insert(category);
  return keys;
}

// What is wrong with `texts` (the file of `language`, shown as `name`) measured against the
// English texts (placeholders, and the kept names of plain texts). The English file checked against itself checks its own plural forms
// (and its texts being non-empty).
inline Problems compareWithEnglish(const Texts& english, const Texts& texts, const std::string& language,
                                   const std::string& name) {
  Problems problems;
  const Shape source = shapeOf(english);
  const Shape target = shapeOf(texts);
  const std::set<std::string> categories = pluralCategoriesOf(language);

  for (const auto& [key, englishText] : source.plain) {
    const auto found = target.plain.find(key);
    if (found == target.plain.end()) {
      problems.push_back(name + ": \"" + key + "\" is missing");
    } else if (found->second.empty()) {
      problems.push_back(name + ": \"" + key + "\" is empty");
    } else if (placeholdersOf(found->second) != placeholdersOf(englishText)) {
      problems.push_back(name + ": \"" + key + "\" has placeholders " + joined(placeholdersOf(found->second)) +
                         " where English has " + joined(placeholdersOf(englishText)));
    } else if (const auto changed = namesChanged(englishText, found->second); !changed.empty()) {
      problems.push_back(name + ": \"" + key + "\" does not keep " + joined(changed) + " as English writes it");
    }
  }
  for (const auto& [key, text] : target.plain) {
    if (!source.plain.contains(key)) problems.push_back(name + ": \"" + key + "\" is not an English key");
  }

  for (const auto& [base, englishForms] : source.plurals) {
    const auto found = target.plurals.find(base);
    if (found == target.plurals.end()) {
      problems.push_back(name + ": plural \"" + base + "\" is missing");
      continue;
    }
    const std::set<std::string> present = keysOf(found->second);
    if (present != categories) {
      problems.push_back(name + ": plural \"" + base + "\" has forms " + joined(present) +
                         " where " + language + " needs " + joined(categories));
    }
    // Every form fills only what English's "other" fills, and "other" itself, which takes
    // every count the rules leave over, fills all of it; the other forms may leave a
    // placeholder out (Arabic zero, one and two spell their number out).
    const auto englishOther = englishForms.find("other");
    const std::vector<std::string> wanted =
        englishOther == englishForms.end() ? std::vector<std::string>{} : placeholdersOf(englishOther->second);
    for (const auto& [category, text] : found->second) {
      const std::string key = base + "." + category;
      const std::vector<std::string> has = placeholdersOf(text);
      if (text.empty()) {
        problems.push_back(name + ": \"" + key + "\" is empty");
      } else if (category == "other" ? has != wanted : !std::includes(wanted.begin(), wanted.end(), has.begin(), has.end())) {
        problems.push_back(name + ": \"" + key + "\" has placeholders " + joined(has) + " where English has " +
                           joined(wanted));
      }
    }
  }
  for (const auto& [base, forms] : target.plurals) {
    if (!source.plurals.contains(base)) problems.push_back(name + ": plural \"" + base + "\" is not an English key");
  }
  return problems;
}

}  // namespace korvel::app::translation_check

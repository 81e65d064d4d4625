#pragma once

// GiftCardStrings: the texts of a gift card in the card's own language, which may differ from
// the interface's. A language's translation file ("assets/translations/<lang>.json", the
// interface's own files) is read once through the bounded JSON reader and kept for the
// process; a file that is missing, too large or no object is not kept, so a later load tries
// again.
//
//   std::shared_ptr<const json::Json> ru = GiftCardStrings::load(bundle, "ru");
//   std::optional<std::string> badge = GiftCardStrings::lookup(ru.get(), "gift_card_badge");
//   GiftCardStrings::term(ru.get(), "ru", 5)   // "5 месяцев" ("zel_duration.month.many")
//
// Runs on the UI thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"
#include "platform/toolkit/ui/painting/images/asset_bundle.h"

namespace korvel::app {

class GiftCardStrings {
 public:
  // The largest translation file read.
  static constexpr std::size_t kMaxFileBytes = 2 * 1024 * 1024;
  // Where the translation files lie in the asset bundle.
  static constexpr const char* kTranslationsFolder = "translations";

  // The language's texts, or none (no bundle, no such file, not a readable object).
  static std::shared_ptr<const json::Json> load(const toolkit::ui::AssetBundleRef& bundle, const std::string& lang);
  // The text under a key of the translation file; none for no map, a missing key or a value
  // that is no text.
  static std::optional<std::string> lookup(const json::Json* texts, std::string_view key);
  // The term line: the plural form of `months` in `lang` ("zero" and "two" only in Arabic; 1
  // is always "one"), else the "other" form, with "{count}" filled; the bare number when the
  // texts have neither.
  static std::string term(const json::Json* texts, const std::string& lang, std::int64_t months);
  // The plural form name that `term` looks for first.
  static std::string_view termForm(const std::string& lang, std::int64_t months);

  // Forgets every kept language (tests).
  static void forgetForTesting();
};

}  // namespace korvel::app

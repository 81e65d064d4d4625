#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::toolkit::l10n {

// The texts of one language, read from its JSON translation file. Nested objects give
// keys joined by ".", so
//
//   {"greeting": "Hello {name}",
//    "zel_duration": {"month": {"one": "{count} month", "other": "{count} months"}}}
//
// holds "greeting", "zel_duration.month.one" and "zel_duration.month.other"; a key may also
// be written dotted in one piece ("zel_duration.month.one": ...), and a later member wins.
// Plural forms are the members of an object named by CLDR category (zero, one, two, few,
// many, other); Localizations::plural picks among them.
//
// Immutable; copies share the texts.
class Translations {
 public:
  // No texts.
  Translations();

  // Reads a translation file's text. Throws TranslationLoadException (notJson, notObject)
  // when the text is not a JSON object. Members that are not texts or objects (numbers,
  // lists, null), and objects nested deeper than kMaxDepth, hold no texts: they are
  // skipped and listed in skippedKeys(), so one bad entry does not cost a whole language.
  static Translations parse(std::string_view text);

  // Nesting deeper than any real file needs; keeps the walk's recursion bounded.
  static constexpr std::size_t kMaxDepth = 32;

  // The text of `key`, or null.
  const std::string* find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  // Keys (dotted) of members that were skipped while reading, in document order.
  const std::vector<std::string>& skippedKeys() const;

 private:
  struct Data {
    std::map<std::string, std::string, std::less<>> texts;
    std::vector<std::string> skipped;
  };
  explicit Translations(std::shared_ptr<const Data> data) : _data(std::move(data)) {}

  std::shared_ptr<const Data> _data;
};

}  // namespace korvel::toolkit::l10n

#include "platform/toolkit/l10n/translations.h"

#include "lib/json/json.h"
#include "platform/toolkit/l10n/translation_load_exception.h"

namespace korvel::toolkit::l10n {

namespace {

using json::Json;
using Kind = TranslationLoadException::Kind;

struct Flattener {
  std::map<std::string, std::string, std::less<>>& texts;
  std::vector<std::string>& skipped;

  void walk(const Json& object, const std::string& prefix, std::size_t depth) {
    for (const auto& [name, value] : object.items()) {
      std::string key = prefix.empty() ? name : prefix + "." + name;
      if (value.is_string()) {
        texts.insert_or_assign(std::move(key), value.get<std::string>());
      } else if (value.is_object() && depth < Translations::kMaxDepth) {
        walk(value, key, depth + 1);
      } else {
        skipped.push_back(std::move(key));
      }
    }
  }
};

}  // namespace

Translations::Translations() : _data(std::make_shared<const Data>()) {}

Translations Translations::parse(std::string_view text) {
  Json document;
  try {
    document = Json::parse(text);
  } catch (const Json::exception& error) {
    throw TranslationLoadException(Kind::notJson, std::string("translation file is not JSON: ") + error.what());
  }
  if (!document.is_object()) {
    throw TranslationLoadException(Kind::notObject,
                                   std::string("translation file is a JSON ") + document.type_name() + ", not an object");
  }
  auto data = std::make_shared<Data>();
  Flattener{data->texts, data->skipped}.walk(document, "", 1);
  return Translations(std::move(data));
}

const std::string* Translations::find(std::string_view key) const {
  const auto found = _data->texts.find(key);
  return found == _data->texts.end() ? nullptr : &found->second;
}

std::size_t Translations::size() const { return _data->texts.size(); }
const std::vector<std::string>& Translations::skippedKeys() const { return _data->skipped; }

}  // namespace korvel::toolkit::l10n

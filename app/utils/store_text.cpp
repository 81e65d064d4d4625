#include "app/utils/store_text.h"

#include "lib/json/writer.h"

namespace korvel::app::local_stores {
std::string compactText(const json::Json& value) {
  json::Result<std::string> text = json::writeCompact(value, json::Utf8Policy::ReplaceInvalid);
  return text ? std::move(text).value() : std::string();
}

std::string textForm(const json::Json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return value.get<std::string>();
  return compactText(value);
}

}  // namespace korvel::app::local_stores

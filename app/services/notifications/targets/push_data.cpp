#include "app/services/notifications/targets/push_data.h"

#include "lib/json/value_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

std::optional<std::string> pushDataText(const json::Json& data, std::string_view key) {
  if (!data.is_object()) return std::nullopt;
  const auto it = data.find(key);
  if (it == data.end() || it->is_null() || it->is_object() || it->is_array()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  return json::valueText(*it);
}

std::string pushDataTextOrEmpty(const json::Json& data, std::string_view key) {
  return pushDataText(data, key).value_or(std::string());
}

std::string pushDataTrimmedPayload(const json::Json& data) {
  return std::string(text::trim(pushDataTextOrEmpty(data, "payload")));
}

}  // namespace korvel::app

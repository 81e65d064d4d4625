#include "app/services/control/wire/cli_json.h"

#include "lib/json/writer.h"

namespace korvel::app {

std::string cliCompactJson(const json::Json& value) {
  json::Result<std::string> text = json::writeCompact(value, json::Utf8Policy::ReplaceInvalid);
  // Only NaN or infinity fail, and the channel's values never hold them.
  return text.ok() ? std::move(text).value() : std::string("null");
}

std::string cliTextForm(const json::Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  return cliCompactJson(value);
}

}  // namespace korvel::app

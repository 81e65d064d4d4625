#include "app/services/control/wire/cli_request.h"

#include <cmath>
#include <limits>
#include <utility>

#include "app/services/control/wire/cli_json.h"
#include "lib/json/reader.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

std::optional<std::int64_t> cliParseInt(std::string_view raw) { return text::integerText(raw); }

CliRequest::CliRequest(std::string id, std::string method, json::Json params)
    : _id(std::move(id)), _method(std::move(method)), _params(params.is_object() ? std::move(params) : json::Json::object()) {}

std::optional<CliRequest> CliRequest::tryParse(std::string_view line) {
  const std::string text(text::trim(line));
  if (text.empty()) return std::nullopt;
  json::Result<json::Json> parsed = json::parse(text);
  if (!parsed.ok() || !parsed.value().is_object()) return std::nullopt;
  const json::Json& object = parsed.value();
  const auto field = [&](const char* key) -> json::Json {
    auto it = object.find(key);
    return it == object.end() ? json::Json() : *it;
  };
  return CliRequest(cliTextForm(field("id")), cliTextForm(field("method")), field("params"));
}

const json::Json* CliRequest::param(std::string_view key) const {
  auto it = _params.find(key);
  return it == _params.end() ? nullptr : &*it;
}

bool CliRequest::has(std::string_view key) const { return param(key) != nullptr; }

std::optional<std::string> CliRequest::optionalString(std::string_view key) const {
  const json::Json* value = param(key);
  if (!value || value->is_null()) return std::nullopt;
  std::string text(text::trim(cliTextForm(*value)));
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::int64_t> CliRequest::optionalInt(std::string_view key) const {
  const json::Json* value = param(key);
  if (!value || value->is_null()) return std::nullopt;
  if (value->is_number_integer()) {
    if (value->is_number_unsigned()) {
      const auto u = value->get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
      return static_cast<std::int64_t>(u);
    }
    return value->get<std::int64_t>();
  }
  if (value->is_number_float()) {
    const double d = std::trunc(value->get<double>());
    // Outside the 64-bit range a truncated number has no integer to give.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  return cliParseInt(cliTextForm(*value));
}

std::optional<bool> CliRequest::optionalBool(std::string_view key) const {
  const json::Json* value = param(key);
  if (!value || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

std::vector<std::string> CliRequest::stringList(std::string_view key) const {
  std::vector<std::string> out;
  const json::Json* value = param(key);
  if (!value || !value->is_array()) return out;
  for (const json::Json& element : *value) {
    if (element.is_null()) continue;
    std::string text(text::trim(cliTextForm(element)));
    if (!text.empty()) out.push_back(std::move(text));
  }
  return out;
}

std::string CliRequest::toString() const {
  return "CliRequest(id: " + _id + ", method: " + _method + ", " + std::to_string(_params.size()) + " param(s))";
}

}  // namespace korvel::app

/*
 * Looks for an error code in the body object and then in its nested data object, using the same
 * key search for both.
 */
#include "app/services/client_link/extract_error_code.h"

#include "lib/text/trim.h"

namespace korvel::app {

namespace {

std::optional<std::string> codeOf(const json::Json& object) {
  for (const char* key : {"code", "error_code", "error"}) {
    const auto it = object.find(key);
    // Null counts as absent: {"code": null, "error": "x"} gives x.
    if (it == object.end() || it->is_null()) continue;
    // The first present value decides, whatever it holds.
    if (!it->is_string()) return std::nullopt;
    const std::string_view trimmed = text::trim(it->get_ref<const std::string&>());
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> _extractErrorCode(const json::Json& body) {
  if (!body.is_object()) return std::nullopt;
  // An unusable code at the top still lets data answer: {"code": 7, "data": {"code": "limit"}}
  // gives limit.
  if (std::optional<std::string> code = codeOf(body)) return code;
  const auto data = body.find("data");
  if (data != body.end() && data->is_object()) return codeOf(*data);
  return std::nullopt;
}

}  // namespace korvel::app

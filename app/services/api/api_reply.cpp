#include "app/services/api/api_reply.h"

#include <charconv>
#include <climits>

#include "app/utils/store_text.h"
#include "lib/text/trim.h"

namespace korvel::app::api_reply {

const json::Json* dataObject(const json::Json& body) {
  if (!body.is_object()) return nullptr;
  auto it = body.find("data");
  return it != body.end() && it->is_object() ? &*it : nullptr;
}

std::optional<std::string> nonEmptyText(const json::Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::string> message(const json::Json& body) {
  if (!body.is_object()) return std::nullopt;
  auto it = body.find("message");
  if (it == body.end() || it->is_null()) return std::nullopt;
  std::string text = local_stores::textForm(*it);
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<long long> integerOf(const json::Json& value) {
  if (value.is_number_integer()) {
    if (value.is_number_unsigned() && value.get<unsigned long long>() > static_cast<unsigned long long>(LLONG_MAX)) {
      return std::nullopt;
    }
    return value.get<long long>();
  }
  if (!value.is_string()) return std::nullopt;
  const std::string text(text::trim(value.get<std::string>()));
  long long n = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

}  // namespace korvel::app::api_reply

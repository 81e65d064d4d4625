#include "app/models/ru_closed_answer.h"

#include "lib/json/value_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

std::string textOf(const json::Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !(it->is_string() || it->is_number_integer())) return {};
  return std::string(text::trim(json::valueText(*it)));
}

}  // namespace

std::optional<RuClosedAlternative> RuClosedAlternative::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  RuClosedAlternative a;
  a.groupId = textOf(value, "group_id");
  if (a.groupId.empty()) return std::nullopt;
  a.packageId = textOf(value, "package_id");
  if (std::string city = textOf(value, "city_id"); !city.empty()) a.cityId = std::move(city);
  a.flag = textOf(value, "flag");
  return a;
}

json::Json RuClosedAnswer::requestFlags(bool acceptClosed) {
  json::Json flags = {{"ru_open_check", true}};
  if (acceptClosed) flags["accept_closed"] = true;
  return flags;
}

std::optional<RuClosedAnswer> RuClosedAnswer::fromResponse(int status, const json::Json& body) {
  if (status != 409 || !body.is_object()) return std::nullopt;
  auto code = body.find("error_code");
  if (code == body.end() || *code != kCode) return std::nullopt;
  RuClosedAnswer answer;
  auto list = body.find("alternatives");
  if (list != body.end() && list->is_array()) {
    for (const json::Json& entry : *list) {
      if (std::optional<RuClosedAlternative> a = RuClosedAlternative::fromJson(entry)) answer.alternatives.push_back(*a);
    }
  }
  return answer;
}

}  // namespace korvel::app

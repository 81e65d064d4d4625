#include "app/models/entry_options.h"

#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

std::optional<std::int64_t> wholeOf(const json::Json& object, const char* key) {
  const json::Json* v = json::presentMember(object, key);
  if (v == nullptr) return std::nullopt;
  if (v->is_number_integer()) return v->get<std::int64_t>();
  if (v->is_string()) return text::integerText(v->get_ref<const std::string&>());
  return std::nullopt;
}

}  // namespace

std::optional<EntryOptions> EntryOptions::fromJson(const json::Json& body) {
  if (!body.is_object()) return std::nullopt;
  const json::Json* source = &body;
  if (!body.contains("options")) {
    auto data = body.find("data");
    if (data != body.end() && data->is_object()) source = &*data;
  }
  const json::Json& s = *source;
  EntryOptions options;
  options.exitServiceId = wholeOf(s, "exit_service_id").value_or(0);
  auto enabled = s.find("enabled");
  options.enabled = enabled != s.end() && enabled->is_boolean() && enabled->get<bool>();
  if (const json::Json* kind = json::presentMember(s, "default_kind")) {
    const std::string text(text::trim(json::valueText(*kind)));
    if (!text.empty()) options.defaultKind = text;
  }
  if (auto list = s.find("options"); list != s.end() && list->is_array()) options.options = *list;
  if (auto current = s.find("current_entry"); current != s.end() && current->is_object()) options.currentEntry = *current;
  if (auto change = s.find("entry_switch"); change != s.end() && change->is_object()) options.entrySwitch = *change;
  options.orderContract = wholeOf(s, "order_contract").value_or(1);
  return options;
}

}  // namespace korvel::app

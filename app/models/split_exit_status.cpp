#include "app/models/split_exit_status.h"

#include "lib/json/value_text.h"
#include "lib/text/trim.h"

namespace korvel::app {
namespace {

// The member in its text form (a number as its digits), white space trimmed; absent or null:
// empty.
std::string trimmedText(const json::Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  return std::string(text::trimUnicodeSpace(json::valueText(*it)));
}

}  // namespace

std::optional<SplitExitStatus> SplitExitStatus::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto state = value.find("state");
  if (state == value.end() || !state->is_string() || state->get_ref<const std::string&>() != "down") return std::nullopt;
  SplitExitStatus s;
  s._entry = trimmedText(value, "entry");
  if (s._entry.empty()) return std::nullopt;
  s._via = trimmedText(value, "via");
  // The backend names the via service only when it is not the entry itself.
  if (s._via.empty()) s._via = s._entry;
  const auto others = value.find("others_exit");
  s._othersExit = others != value.end() && others->is_boolean() && others->get<bool>();
  return s;
}

json::Json SplitExitStatus::toJson() const {
  json::Json out = json::Json::object();
  out["state"] = "down";
  out["entry"] = _entry;
  out["via"] = _via;
  if (_othersExit) out["others_exit"] = true;
  return out;
}

}  // namespace korvel::app

/*
 * Reads the server's answers leniently: a missing or wrongly typed field becomes an empty text, an
 * empty list, false or none. A whole record is refused only when the value is not an object, or
 * when a started fix or a state has no usable fix id.
 */
#include "app/services/autofix/autofix_records.h"

namespace korvel::app {

namespace {

// An integer is accepted too, so a "fix_id" of 42 reads as "42"; a fraction, boolean, list or
// object gives empty text, the same as an absent key.
std::string textOf(const json::Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<long long>());
  return {};
}

// The number 1 and the text "true" both count as false.
bool literalTrue(const json::Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

json::Json listOf(const json::Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_array() ? *it : json::Json::array();
}

}  // namespace

std::optional<AutofixStarted> AutofixStarted::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  AutofixStarted started{.fixId = textOf(value, "fix_id"), .status = textOf(value, "status")};
  if (started.fixId.empty()) return std::nullopt;
  return started;
}

std::optional<AutofixState> AutofixState::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  AutofixState state;
  state.fixId = textOf(value, "fix_id");
  if (state.fixId.empty()) return std::nullopt;
  state.serviceId = textOf(value, "service_id");
  state.status = textOf(value, "status");
  state.steps = listOf(value, "steps");
  if (auto it = value.find("solution"); it != value.end() && it->is_object()) state.solution = *it;
  state.alternatives = listOf(value, "alternatives");
  state.escalated = literalTrue(value, "escalated");
  state.needsReason = literalTrue(value, "needs_reason");
  if (std::string error = textOf(value, "error"); !error.empty()) state.error = std::move(error);
  return state;
}

std::optional<AutofixApplyResult> AutofixApplyResult::fromJson(const json::Json& value) {
  // No field is required here: an empty object is a valid result whose next is empty.
  if (!value.is_object()) return std::nullopt;
  return AutofixApplyResult{.next = textOf(value, "next")};
}

}  // namespace korvel::app

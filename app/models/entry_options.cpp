/*
 * Reads the entry-options answer into one value and works out which offered kind to preselect.
 * Reading first settles which object holds the fields, then takes them all from that one object.
 * An absent field keeps its default, and only a body that is not an object fails the read.
 */
#include "app/models/entry_options.h"

#include "lib/json/lenient_members.h"
#include "lib/json/members.h"

namespace korvel::app {

namespace {

// An integer, or the text of a decimal one.
std::optional<std::int64_t> wholeOf(const json::Json& object, const char* key) {
  return json::lenientInteger(object, key, json::RealNumbers::refused);
}

// Only the first option of a kind counts: if the list holds two and the first is unavailable, the
// second is not considered.
bool availableOption(const EntryOptions& options, EntryKind kind) {
  const std::optional<EntryOption> offered = options.option(kind);
  return offered && offered->available;
}

}  // namespace

std::optional<EntryOption> EntryOptions::option(EntryKind kind) const {
  for (const EntryOption& offered : options) {
    if (offered.kind == kind) return offered;
  }
  return std::nullopt;
}

EntryKind EntryOptions::initialKind() const {
  // With personal as the default but unavailable, shared also unavailable and free available, the
  // result is free.
  if (availableOption(*this, defaultKind)) return defaultKind;
  for (EntryKind kind : {EntryKind::shared, EntryKind::free}) {
    if (availableOption(*this, kind)) return kind;
  }
  // The kind returned here has no available option, and may have none at all, so a caller still
  // has to check what option() gives for it.
  return defaultKind;
}

std::optional<EntryOptions> EntryOptions::fromJson(const json::Json& body) {
  if (!body.is_object()) return std::nullopt;
  const json::Json* source = &body;
  // The body's own "options" wins even when "data" exists too. With neither, source stays on the
  // body and the fields are still read from there.
  if (json::presentMember(body, "options") == nullptr) {
    if (const json::Json* data = json::objectMember(body, "data")) source = data;
  }
  const json::Json& s = *source;
  EntryOptions options;
  options.exitServiceId = wholeOf(s, "exit_service_id").value_or(0);
  options.enabled = json::booleanMember(s, "enabled") == true;
  // A text that is present but not recognised sets unknown; the personal default stays only when
  // the member is absent or null.
  if (const json::Json* kind = json::presentMember(s, "default_kind")) options.defaultKind = entryKindOf(kind);
  if (const json::Json* list = json::presentMember(s, "options"); list != nullptr && list->is_array()) {
    for (const json::Json& element : *list) {
      std::optional<EntryOption> offered = EntryOption::fromJson(element);
      if (offered) options.options.push_back(std::move(*offered));
    }
  }
  if (const json::Json* current = json::presentMember(s, "current_entry")) options.currentEntry = CurrentEntry::fromJson(*current);
  if (const json::Json* change = json::presentMember(s, "switch")) options.entrySwitch = EntrySwitch::fromJson(*change);
  options.orderContract = wholeOf(s, "order_contract").value_or(1);
  return options;
}

}  // namespace korvel::app

/*
 * Maps entry kinds to their wire texts and back through one table, so both directions stay in
 * step. Whatever the table lacks falls through to the unknown result, which is why unknown needs
 * no row.
 */
#include "app/models/entry_kind.h"

#include <array>

#include "lib/json/value_text.h"
#include "lib/text/trim.h"

namespace korvel::app {
namespace {

struct KindText {
  EntryKind kind;
  std::string_view wire;
};

constexpr std::array<KindText, 4> kKinds{{
    {EntryKind::free, "free"},
    {EntryKind::shared, "shared"},
    {EntryKind::personal, "personal"},
    {EntryKind::legacyFree, "legacy_free"},
}};

}  // namespace

std::string_view wireName(EntryKind kind) {
  for (const KindText& k : kKinds) {
    if (k.kind == kind) return k.wire;
  }
  return "unknown";
}

EntryKind entryKindOf(std::string_view wire) {
  const std::string_view text = text::trim(wire);
  for (const KindText& k : kKinds) {
    if (k.wire == text) return k.kind;
  }
  return EntryKind::unknown;
}

EntryKind entryKindOf(const json::Json* value) {
  // The null test must come first, since the value is dereferenced only in the other branch.
  return value == nullptr || value->is_null() ? EntryKind::unknown : entryKindOf(json::valueText(*value));
}

}  // namespace korvel::app

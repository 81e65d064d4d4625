/*
 * Builds the text in the order of slots.sources, picking a translated name for each source by its
 * managedBy value.
 */
#include "app/services/checkout/free_slot_lines.h"

namespace korvel::app {

std::string describeFreeSlots(const SubscriptionSlots& slots, const toolkit::l10n::Localizations& texts) {
  std::string lines;
  for (const SubscriptionSlotSource& source : slots.sources) {
    if (source.available < 1) continue;
    std::string name;
    if (source.managedBy == "apple") {
      name = texts.tr("slot_source_apple");
    } else if (source.managedBy == "google") {
      name = texts.tr("slot_source_google");
    } else {
      name = texts.tr("slot_source_gateway", {{"id", source.recurringId}});
    }
    // The separator goes before each line but the first, so skipped sources leave no blank lines
    // and nothing trails.
    if (!lines.empty()) lines += "\n";
    lines += texts.tr("slot_source_free", {{"name", name}, {"count", std::to_string(source.available)}});
  }
  return lines;
}

}  // namespace korvel::app

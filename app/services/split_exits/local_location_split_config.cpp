/*
 * Reads an owner's location split configuration from the preferences, falling back to the plain
 * key when the owner has no entry, and gives none for whatever cannot be read as a configuration.
 */
#include "app/services/split_exits/local_location_split_config.h"

#include "lib/json/reader.h"

namespace korvel::app {

std::optional<LocationSplitConfig> readLocalLocationSplitConfig(const Preferences& prefs, const std::string& owner) {
  std::optional<std::string> text = prefs.getString(std::string(kLocalLocationSplitConfigKey) + ":" + owner);
  if (!text) text = prefs.getString(kLocalLocationSplitConfigKey);
  // Only an absent owner key falls back; an empty text under it ends here, without a look at the
  // plain key.
  if (!text || text->empty()) return std::nullopt;
  std::optional<json::Json> parsed = json::readBounded(*text, kLocalLocationSplitConfigBytes);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  try {
    return LocationSplitConfig::fromJson(*parsed);
  } catch (const SplitConfigFormatException&) {
    return std::nullopt;
  }
}

}  // namespace korvel::app

#include "app/main/app_fonts.h"

#include <algorithm>

#include "app/widgets/korvel_palette.h"
#include "lib/log/log.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr const char* kTag = "fonts";

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + ("\"" + name + "\"");
  return out.empty() ? "none" : out;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

ui::FontRegistryConfig appFontConfig(const std::filesystem::path& assetsPath) {
  ui::FontRegistryConfig config;
  config.fontPaths = {assetsPath / kAppFontFolder};
  config.iconFontPath = assetsPath / kIconFontAsset;
  config.defaultFamily = KorvelPalette::kFontFamily;
  // Emoji after the text families (whose digits and signs win) and before the last resort,
  // whose few black-and-white pictographs would otherwise take them.
  std::vector<std::string>& fallbacks = config.fallbackFamilies;
  const auto lastResort = std::find(fallbacks.begin(), fallbacks.end(), "DejaVu Sans");
  fallbacks.insert(lastResort, emojiFamilies().begin(), emojiFamilies().end());
  return config;
}

std::shared_ptr<const ui::FontRegistry> loadAppFonts(const std::filesystem::path& assetsPath) {
  auto registry = std::make_shared<const ui::FontRegistry>(appFontConfig(assetsPath));
  for (const ui::FontLoadError& error : registry->errors()) {
    log::warning(kTag, std::string(kFontFallbackLine) + "cannot load " + error.path.string() + ": " + error.reason);
  }
  const std::vector<std::string>& fallbacks = registry->fallbackFamilies();
  if (!contains(registry->loadedFamilies(), KorvelPalette::kFontFamily)) {
    log::warning(kTag, std::string(kFontFallbackLine) + "\"" + KorvelPalette::kFontFamily + "\" is not among " +
                           (assetsPath / kAppFontFolder).string() + "; texts use " + joined(fallbacks));
  }
  if (registry->iconFamily().empty()) {
    log::warning(kTag, std::string(kFontFallbackLine) + "no icon font; icons draw as empty boxes");
  }
  const bool haveEmoji = std::any_of(emojiFamilies().begin(), emojiFamilies().end(),
                                     [&](const std::string& family) { return contains(fallbacks, family); });
  if (!haveEmoji) {
    log::warning(kTag, std::string(kFontFallbackLine) + "no emoji font (" + joined(emojiFamilies()) +
                           "); emoji draw as empty boxes");
  }
  log::info(kTag, "loaded " + joined(registry->loadedFamilies()) + "; fallbacks " + joined(fallbacks));
  ui::FontRegistry::setCurrent(registry);
  return registry;
}

}  // namespace korvel::app

#pragma once

#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel::toolkit::ui {

// What a FontRegistry loads and how it names families.
struct FontRegistryConfig {
  // Font files, or directories whose .ttf/.otf/.ttc files (recursively) are all loaded.
  std::vector<std::filesystem::path> fontPaths;
  // The icon font file; unset uses FontRegistry::defaultIconFontPath().
  std::optional<std::filesystem::path> iconFontPath;
  // The family of a style that names none.
  std::string defaultFamily = "Raleway";
  // Families tried, in order, for characters the style's own families lack: Arabic script
  // and the CJK ideographs, which the app's own font does not cover. Families not installed
  // are dropped when the registry is made.
  std::vector<std::string> fallbackFamilies = {
      "Noto Sans", "Noto Sans Arabic", "Noto Naskh Arabic", "Noto Sans CJK SC", "Noto Sans CJK JP",
      "Noto Sans CJK KR", "Noto Sans CJK TC", "DejaVu Sans"};
  // Other names for families: a style may say "MaterialIcons" and get "Material Icons".
  std::map<std::string, std::string> aliases;
};

// A file the registry could not load, and why.
struct FontLoadError {
  std::filesystem::path path;
  std::string reason;
};

// Loads the app's font files into Qt's application font database and answers which
// families a style's family name resolves to. Needs a QGuiApplication. Qt's font database
// is process-wide, so a file is registered with Qt only once per process however many
// registries load it; each registry still reports the families it asked for.
class FontRegistry {
 public:
  explicit FontRegistry(FontRegistryConfig config);

  // Families that the loaded files provide (the icon family among them), sorted, unique.
  const std::vector<std::string>& loadedFamilies() const { return _loadedFamilies; }
  // Whether Qt knows the family (from our files or from the system), after aliases.
  bool hasFamily(const std::string& family) const;
  // The icon font's family name, or empty when the icon font could not be loaded.
  const std::string& iconFamily() const { return _iconFamily; }
  const std::string& defaultFamily() const { return _config.defaultFamily; }
  // The configured fallbacks that are installed, in order.
  const std::vector<std::string>& fallbackFamilies() const { return _fallbackFamilies; }
  const std::vector<FontLoadError>& errors() const { return _errors; }

  // The name after aliases (the name itself when it has none).
  std::string resolveFamily(const std::string& family) const;
  // The ordered list for QFont::setFamilies: the family (or the default), the style's own
  // fallbacks, then the registry's fallbacks; aliases resolved, duplicates dropped.
  QStringList familyChain(const std::optional<std::string>& family,
                          const std::vector<std::string>& styleFallbacks) const;

  // The registry that text painters use when none is given to them. The owner (a back end
  // or a test) installs it; nothing is installed by default.
  static std::shared_ptr<const FontRegistry> current();
  static void setCurrent(std::shared_ptr<const FontRegistry> registry);

  // Raised whenever what fonts draw may have changed (a registry installed, a font file
  // loaded, the system's fonts reloaded): what caches laid-out text compares against.
  static std::uint64_t fontsGeneration();
  static void noteFontsChanged();

  // KORVEL_FONT_DIR when set, else "<repository>/.cache/fonts" (where scripts/setup-fonts
  // puts the downloaded fonts).
  static std::filesystem::path defaultFontDirectory();
  // KORVEL_ICON_FONT when set, else the Debian icon font package's file.
  static std::filesystem::path defaultIconFontPath();

 private:
  void loadPath(const std::filesystem::path& path, std::vector<std::string>& families);
  bool loadFile(const std::filesystem::path& file, std::vector<std::string>& families);

  FontRegistryConfig _config;
  std::vector<std::string> _loadedFamilies;
  std::vector<std::string> _fallbackFamilies;
  std::string _iconFamily;
  std::vector<FontLoadError> _errors;
};

}  // namespace korvel::toolkit::ui

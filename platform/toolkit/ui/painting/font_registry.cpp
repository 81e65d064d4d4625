#include "platform/toolkit/ui/painting/font_registry.h"

#include <QFontDatabase>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>

#include "lib/text/ascii_case.h"

namespace korvel::toolkit::ui {
namespace {

namespace fs = std::filesystem;

// Qt's application font database is process-wide; this mirrors which files are already in
// it so that a second registry (every test builds its own) does not add them again.
struct LoadedFiles {
  std::mutex mutex;
  std::map<std::string, QStringList> familiesByFile;
};

LoadedFiles& loadedFiles() {
  static LoadedFiles files;
  return files;
}

std::mutex& currentMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<const FontRegistry>& currentSlot() {
  static std::shared_ptr<const FontRegistry> slot;
  return slot;
}

bool isFontFile(const fs::path& path) {
  const std::string ext = text::asciiLower(path.extension().string());
  return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

void addUnique(QStringList& list, const QString& family) {
  if (!family.isEmpty() && !list.contains(family, Qt::CaseInsensitive)) list.push_back(family);
}

}  // namespace

FontRegistry::FontRegistry(FontRegistryConfig config) : _config(std::move(config)) {
  std::vector<std::string> families;
  for (const fs::path& path : _config.fontPaths) loadPath(path, families);

  const fs::path iconPath = _config.iconFontPath.value_or(defaultIconFontPath());
  std::vector<std::string> iconFamilies;
  if (loadFile(iconPath, iconFamilies) && !iconFamilies.empty()) {
    _iconFamily = iconFamilies.front();
    families.push_back(_iconFamily);
  }

  std::sort(families.begin(), families.end());
  families.erase(std::unique(families.begin(), families.end()), families.end());
  _loadedFamilies = std::move(families);

  for (const std::string& family : _config.fallbackFamilies) {
    if (QFontDatabase::hasFamily(QString::fromStdString(resolveFamily(family)))) {
      _fallbackFamilies.push_back(resolveFamily(family));
    }
  }
}

void FontRegistry::loadPath(const fs::path& path, std::vector<std::string>& families) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_regular_file(ec) && isFontFile(it->path())) files.push_back(it->path());
    }
    if (ec) _errors.push_back({path, "cannot list: " + ec.message()});
    std::sort(files.begin(), files.end());  // a stable order keeps Qt's choice between faces stable
    for (const fs::path& file : files) loadFile(file, families);
    return;
  }
  loadFile(path, families);
}

bool FontRegistry::loadFile(const fs::path& file, std::vector<std::string>& families) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    _errors.push_back({file, "no such file"});
    return false;
  }
  const std::string key = fs::weakly_canonical(file, ec).string();
  LoadedFiles& loaded = loadedFiles();
  QStringList fileFamilies;
  {
    std::lock_guard lock(loaded.mutex);
    auto it = loaded.familiesByFile.find(key);
    if (it == loaded.familiesByFile.end()) {
      const int id = QFontDatabase::addApplicationFont(QString::fromStdString(file.string()));
      if (id < 0) {
        _errors.push_back({file, "not a font Qt can load"});
        return false;
      }
      it = loaded.familiesByFile.emplace(key, QFontDatabase::applicationFontFamilies(id)).first;
      // A new font may now draw characters a fallback drew before.
      noteFontsChanged();
    }
    fileFamilies = it->second;
  }
  for (const QString& family : fileFamilies) families.push_back(family.toStdString());
  return true;
}

bool FontRegistry::hasFamily(const std::string& family) const {
  return QFontDatabase::hasFamily(QString::fromStdString(resolveFamily(family)));
}

std::string FontRegistry::resolveFamily(const std::string& family) const {
  const auto it = _config.aliases.find(family);
  return it == _config.aliases.end() ? family : it->second;
}

QStringList FontRegistry::familyChain(const std::optional<std::string>& family,
                                      const std::vector<std::string>& styleFallbacks) const {
  QStringList chain;
  addUnique(chain, QString::fromStdString(resolveFamily(family.value_or(_config.defaultFamily))));
  for (const std::string& f : styleFallbacks) addUnique(chain, QString::fromStdString(resolveFamily(f)));
  for (const std::string& f : _fallbackFamilies) addUnique(chain, QString::fromStdString(f));
  return chain;
}

std::shared_ptr<const FontRegistry> FontRegistry::current() {
  std::lock_guard lock(currentMutex());
  return currentSlot();
}

void FontRegistry::setCurrent(std::shared_ptr<const FontRegistry> registry) {
  std::lock_guard lock(currentMutex());
  currentSlot() = std::move(registry);
  noteFontsChanged();
}

namespace {
std::atomic<std::uint64_t> fontsGenerationCounter{1};
}  // namespace

std::uint64_t FontRegistry::fontsGeneration() { return fontsGenerationCounter.load(std::memory_order_relaxed); }

void FontRegistry::noteFontsChanged() { fontsGenerationCounter.fetch_add(1, std::memory_order_relaxed); }

fs::path FontRegistry::defaultFontDirectory() {
  if (const char* dir = std::getenv("KORVEL_FONT_DIR"); dir != nullptr && *dir != '\0') return fs::path(dir);
  // Fonts fetched by scripts/setup-fonts live in the checkout this library was built from.
  return fs::path(KORVEL_SOURCE_ROOT) / ".cache" / "fonts";
}

fs::path FontRegistry::defaultIconFontPath() {
  if (const char* file = std::getenv("KORVEL_ICON_FONT"); file != nullptr && *file != '\0') return fs::path(file);
  return "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
}

}  // namespace korvel::toolkit::ui

/*
 * Turns an Icon value into the path of an existing file. findIconFile settles absolute paths on
 * its own; a plain name goes through the themes that themeChain loads, then the flat pixmap
 * folders, and the first hit ends the search. Each theme is reduced to a list of size folders,
 * taken from its index.theme or from its layout on disk, which findInTheme ranks by
 * iconDirectoryDistance. Nothing is kept between calls, so a lookup by name reads the themes
 * again.
 */
#include "platform/win/shell/desktop/icon_theme.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>
#include <system_error>

#include "lib/text/split.h"
#include "lib/text/trim.h"
#include "platform/win/shell/desktop/desktop_entry.h"

namespace korvel::platform::win {

namespace fs = std::filesystem;

namespace {

// A theme chain stops after this many themes (inheritance loops and runaway indexes).
constexpr std::size_t kMaxThemes = 12;
// A theme's folder layout is read from at most this many folders.
constexpr int kMaxLayoutFolders = 2000;

// The error_code overload makes a missing or unreachable path answer false instead of throwing.
bool isFile(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// Takes a null pointer so that a missing key can be passed straight in. The whole trimmed text
// must be a number from 0 up: " 48 " gives 48, while "48px", "-1", an empty text and a value too
// large for int give none.
std::optional<int> number(const std::string* raw) {
  if (raw == nullptr) return std::nullopt;
  const std::string_view text = text::trim(*raw);
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// The order is the preference inside one folder: a PNG is taken before an SVG of the same name,
// and an XPM last.
std::vector<const char*> extensions(bool withSvg) {
  if (withSvg) return {".png", ".svg", ".xpm"};
  return {".png", ".xpm"};
}

// The size a layout folder's name gives ("48x48", "48x48@2", "48"); none for another name.
std::optional<int> layoutSize(const std::string& name) {
  // "48x48@2" is cut to "48x48" and then to "48". Only the part before the "x" counts, and a name
  // such as "apps" fails in number().
  const std::string base = name.substr(0, name.find('@'));
  const std::size_t x = base.find('x');
  const std::string first = x == std::string::npos ? base : base.substr(0, x);
  return number(&first);
}

// A list of an icon theme's index: its elements are separated by commas.
std::vector<std::string> commaList(const std::string* raw) {
  std::vector<std::string> out;
  if (raw == nullptr) return out;
  for (std::string_view part : text::split(*raw, ',')) {
    const std::string_view element = text::trim(part);
    if (!element.empty()) out.emplace_back(element);
  }
  return out;
}

// The order of the result matters, since findInTheme keeps the earlier of two equally distant
// folders: Directories come before ScaledDirectories, each in the order of the index. A folder
// whose section has no valid Size is dropped.
std::vector<IconThemeDirectory> directoriesFromIndex(const KeyFile& index) {
  std::vector<IconThemeDirectory> out;
  std::vector<std::string> names = commaList(index.value("Icon Theme", "Directories"));
  for (std::string& name : commaList(index.value("Icon Theme", "ScaledDirectories"))) names.push_back(std::move(name));
  for (const std::string& name : names) {
    std::optional<int> size = number(index.value(name, "Size"));
    if (!size) continue;
    // A missing Scale counts as 1, so a folder is dropped only when its index states another
    // value.
    const std::string* scale = index.value(name, "Scale");
    if (scale != nullptr && text::trim(*scale) != "1") continue;  // icons for other screen scales
    IconThemeDirectory directory;
    directory.subfolder = name;
    directory.size = *size;
    // Without MinSize and MaxSize the range shrinks to the size itself: Size=48 alone gives 48 to
    // 48.
    directory.minSize = number(index.value(name, "MinSize")).value_or(*size);
    directory.maxSize = number(index.value(name, "MaxSize")).value_or(*size);
    directory.threshold = number(index.value(name, "Threshold")).value_or(2);
    const std::string* type = index.value(name, "Type");
    const std::string kind = type == nullptr ? std::string("Threshold") : std::string(text::trim(*type));
    // A missing or unknown Type falls to threshold, which with the default of 2 lets a 48 pixel
    // folder serve 46 to 50.
    directory.type = kind == "Fixed"      ? IconDirectoryType::fixed
                     : kind == "Scalable" ? IconDirectoryType::scalable
                                          : IconDirectoryType::threshold;
    out.push_back(directory);
  }
  return out;
}

// A theme without an index: "NxN/<context>" folders are fixed sizes, "scalable/<context>"
// folders serve every size.
std::vector<IconThemeDirectory> directoriesFromLayout(const std::vector<std::string>& themeFolders) {
  std::vector<IconThemeDirectory> out;
  // The same subfolder may exist in several of the theme's folders; it is listed once because
  // findInTheme tries each subfolder in all of them.
  std::set<std::string> seen;
  int visited = 0;
  for (const std::string& themeFolder : themeFolders) {
    std::error_code error;
    for (fs::directory_iterator sizes(themeFolder, error); !error && sizes != fs::directory_iterator();
         sizes.increment(error)) {
      // Entries of both levels count, plain files too. At the limit the folders gathered so far
      // are still returned.
      if (++visited > kMaxLayoutFolders) return out;
      std::error_code kind;
      if (!sizes->is_directory(kind)) continue;
      const std::string sizeName = sizes->path().filename().string();
      const bool scalable = sizeName == "scalable";
      // The 48 for "scalable" is only nominal: a scalable folder's distance is worked out from
      // minSize and maxSize alone.
      const std::optional<int> size = scalable ? std::optional<int>(48) : layoutSize(sizeName);
      // "48x48@2" does yield a size, so folders for other screen scales have to be left out by the
      // "@" in their name.
      if (!size || sizeName.find('@') != std::string::npos) continue;
      std::error_code inner;
      for (fs::directory_iterator contexts(sizes->path(), inner); !inner && contexts != fs::directory_iterator();
           contexts.increment(inner)) {
        if (++visited > kMaxLayoutFolders) return out;
        std::error_code contextKind;
        if (!contexts->is_directory(contextKind)) continue;
        const std::string subfolder = sizeName + "/" + contexts->path().filename().string();
        if (!seen.insert(subfolder).second) continue;
        IconThemeDirectory directory;
        directory.subfolder = subfolder;
        directory.size = *size;
        directory.minSize = scalable ? 1 : *size;
        directory.maxSize = scalable ? 1024 : *size;
        directory.type = scalable ? IconDirectoryType::scalable : IconDirectoryType::fixed;
        out.push_back(directory);
      }
    }
  }
  return out;
}

// The theme's folders in the session's icon folders that exist.
std::vector<std::string> themeFolders(const DesktopSession& session, const std::string& name) {
  std::vector<std::string> out;
  for (const std::string& base : session.iconFolders()) {
    std::error_code error;
    const std::string folder = base + "/" + name;
    if (fs::is_directory(folder, error)) out.push_back(folder);
  }
  return out;
}

// The themes to look in, in order: the current theme, what it inherits (depth first), hicolor.
std::vector<IconTheme> themeChain(const DesktopSession& session) {
  // The front of `pending` is the next theme. If A inherits B and C, and B inherits D, the chain
  // becomes A, B, D, C, hicolor.
  std::vector<IconTheme> chain;
  std::set<std::string> seen;
  std::vector<std::string> pending;
  if (!session.iconTheme.empty()) pending.push_back(session.iconTheme);
  while (!pending.empty() && chain.size() < kMaxThemes) {
    const std::string name = pending.front();
    pending.erase(pending.begin());
    // hicolor is put off to the end even when a theme inherits it, and `seen` drops a repeated
    // name, so themes that inherit each other still end the loop.
    if (name == "hicolor" || name.find('/') != std::string::npos || !seen.insert(name).second) continue;
    std::optional<IconTheme> theme = loadIconTheme(session, name);
    if (!theme) continue;
    // The parents must be copied out before the theme is moved into the chain. Putting them at the
    // front is what makes the order depth first.
    pending.insert(pending.begin(), theme->inherits.begin(), theme->inherits.end());
    chain.push_back(std::move(*theme));
  }
  // Added outside the loop's limit, so the chain can hold one theme more than kMaxThemes.
  if (std::optional<IconTheme> hicolor = loadIconTheme(session, "hicolor")) chain.push_back(std::move(*hicolor));
  return chain;
}

// Asked for 48 with the icon in fixed folders of 32, 64 and 48, in that order: 32 is taken at
// distance 16, 64 is skipped as no closer, and 48 replaces it at distance 0.
std::optional<std::string> findInTheme(const DesktopSession& session, const IconTheme& theme, const std::string& icon,
                                       int size, bool withSvg) {
  const std::vector<std::string> folders = themeFolders(session, theme.name);
  std::optional<std::string> best;
  int bestDistance = std::numeric_limits<int>::max();
  for (const IconThemeDirectory& directory : theme.directories) {
    const int distance = iconDirectoryDistance(directory, size);
    // Tested before the disk is touched: a folder that is no closer than the best hit cannot win,
    // so its files are never looked for.
    if (distance >= bestDistance) continue;
    for (const std::string& folder : folders) {
      for (const char* extension : extensions(withSvg)) {
        std::string candidate = folder + "/" + directory.subfolder + "/" + icon + extension;
        if (isFile(candidate)) {
          best = std::move(candidate);
          bestDistance = distance;
          break;
        }
      }
      // Equal only when this subfolder has just given a hit, so the theme's remaining folders need
      // not be tried.
      if (bestDistance == distance) break;
    }
    if (bestDistance == 0) break;
  }
  return best;
}

}  // namespace

std::optional<IconTheme> loadIconTheme(const DesktopSession& session, const std::string& name) {
  const std::vector<std::string> folders = themeFolders(session, name);
  if (folders.empty()) return std::nullopt;
  IconTheme theme;
  theme.name = name;
  // The first index.theme alone decides the parents and size folders, yet findInTheme still looks
  // for the files in every folder of the theme. The layout is read only if no folder has an index,
  // and such a theme inherits nothing.
  for (const std::string& folder : folders) {
    const std::string indexPath = folder + "/index.theme";
    if (!isFile(indexPath)) continue;
    const KeyFile index = readKeyFile(indexPath, kIconThemeIndexMaxBytes);
    theme.inherits = commaList(index.value("Icon Theme", "Inherits"));
    theme.directories = directoriesFromIndex(index);
    return theme;
  }
  theme.directories = directoriesFromLayout(folders);
  return theme;
}

// Counts pixels outside the range served. A threshold folder of 48 with 2 gives 0 for 46 to 50, 2
// for 44 and 3 for 53; a scalable one of 16 to 256 gives 44 for 300.
int iconDirectoryDistance(const IconThemeDirectory& directory, int size) {
  switch (directory.type) {
    case IconDirectoryType::fixed:
      return std::abs(directory.size - size);
    case IconDirectoryType::scalable:
      if (size < directory.minSize) return directory.minSize - size;
      if (size > directory.maxSize) return size - directory.maxSize;
      return 0;
    case IconDirectoryType::threshold:
      if (size < directory.size - directory.threshold) return directory.size - directory.threshold - size;
      if (size > directory.size + directory.threshold) return size - directory.size - directory.threshold;
      return 0;
  }
  // Reached only by a value outside the enumeration; findInTheme never picks a folder at this
  // distance.
  return std::numeric_limits<int>::max();
}

std::optional<std::string> findIconFile(const DesktopSession& session, const std::string& icon, int size,
                                        bool withSvg) {
  if (icon.empty()) return std::nullopt;
  if (icon.front() == '/') {
    if (!isFile(icon)) return std::nullopt;
    // An SVG that cannot be drawn counts as not found, as it does in the lookup by name.
    if (!withSvg && icon.ends_with(".svg")) return std::nullopt;
    return icon;
  }
  // A name never holds a folder; a name written with its file extension is taken without it.
  if (icon.find('/') != std::string::npos || icon == "." || icon == "..") return std::nullopt;
  std::string name = icon;
  for (const char* extension : {".png", ".svg", ".xpm"}) {
    // "editor.png" becomes "editor" and may then be found as an SVG too. The size test keeps a
    // name that is nothing but an extension from becoming empty, and "org.example.Editor" stays
    // whole.
    if (name.size() > 4 && name.ends_with(extension)) {
      name.resize(name.size() - 4);
      break;
    }
  }
  for (const IconTheme& theme : themeChain(session)) {
    if (std::optional<std::string> file = findInTheme(session, theme, name, size, withSvg)) return file;
  }
  // Pixmap folders have no size folders, so the size asked for plays no part here.
  for (const std::string& folder : session.pixmapFolders()) {
    for (const char* extension : extensions(withSvg)) {
      std::string candidate = folder + "/" + name + extension;
      if (isFile(candidate)) return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace korvel::platform::win

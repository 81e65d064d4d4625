#include "app/models/app_route_keys.h"

#include <algorithm>

#include "lib/text/ascii_case.h"
#include "lib/text/ascii_class.h"
#include "lib/text/split.h"

namespace korvel::app {

namespace {

using text::isAsciiDigit;
using text::isAsciiLetter;

// What every platform asks of a key.
bool fitsAnyPlatform(std::string_view key) {
  if (key.empty() || key.size() > kMaxAppRouteKeyBytes) return false;
  return key.find_first_of(std::string_view(",\n\0", 3)) == std::string_view::npos;
}

// "^[A-Za-z][A-Za-z0-9_]*(\.[A-Za-z0-9_]+)+$"
bool isPackageName(std::string_view key) {
  if (key.empty() || !isAsciiLetter(key.front())) return false;
  const std::vector<std::string_view> parts = text::split(key, '.');
  if (parts.size() < 2) return false;
  return std::all_of(parts.begin(), parts.end(), [](std::string_view part) {
    return !part.empty() &&
           std::all_of(part.begin(), part.end(), [](char c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == '_'; });
  });
}

// "^[A-Za-z0-9._-]{1,255}$"
bool isSandboxAppId(std::string_view id) {
  if (id.empty() || id.size() > 255) return false;
  return std::all_of(id.begin(), id.end(),
                     [](char c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == '.' || c == '_' || c == '-'; });
}

bool fitsWindows(std::string_view key) { return key.find('\\') != std::string_view::npos && key.front() != '/'; }

bool fitsLinux(std::string_view key) {
  for (std::string_view prefix : {std::string_view("flatpak:"), std::string_view("snap:")}) {
    if (key.starts_with(prefix)) return isSandboxAppId(key.substr(prefix.size()));
  }
  return key.front() == '/';
}

// "^(app-)?\d+(\.\d+){1,3}$"
bool isVersionFolder(std::string_view name) {
  if (name.starts_with("app-")) name.remove_prefix(4);
  const std::vector<std::string_view> parts = text::split(name, '.');
  if (parts.size() < 2 || parts.size() > 4) return false;
  return std::all_of(parts.begin(), parts.end(), [](std::string_view part) {
    return !part.empty() && std::all_of(part.begin(), part.end(), isAsciiDigit);
  });
}

}  // namespace

bool appRouteKeyFits(std::string_view key, AppRoutePlatform platform) {
  if (!fitsAnyPlatform(key)) return false;
  switch (platform) {
    case AppRoutePlatform::android:
      return key.size() < 256 && isPackageName(key);
    case AppRoutePlatform::windows:
      return fitsWindows(key);
    case AppRoutePlatform::linux:
      return fitsLinux(key);
    case AppRoutePlatform::unsupported:
      return false;
  }
  return false;
}

bool appRouteKeyFitsThisDevice(std::string_view key) {
  return fitsAnyPlatform(key) && (fitsWindows(key) || key.front() == '/');
}

std::string windowsProgramKey(std::string_view executablePath) {
  std::string lowered = text::asciiLower(executablePath);
  std::replace(lowered.begin(), lowered.end(), '/', '\\');
  const std::vector<std::string_view> components = text::split(lowered, '\\');
  std::string key;
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) key += '\\';
    const std::string_view component = components[i];
    const bool last = i + 1 == components.size();
    if (!last && isVersionFolder(component)) {
      key += component.starts_with("app-") ? "app-*" : "*";
    } else {
      key += component;
    }
  }
  return key;
}

std::string programKeyShown(std::string_view key) {
  // A Windows drive key begins with a letter, a network path with two "\\".
  if (!key.starts_with('\\') || key.starts_with("\\\\")) return std::string(key);
  std::string shown(key);
  std::replace(shown.begin(), shown.end(), '\\', '/');
  return shown;
}

}  // namespace korvel::app

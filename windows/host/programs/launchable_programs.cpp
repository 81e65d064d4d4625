#include "windows/host/programs/launchable_programs.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "lib/text/utf16.h"
#include "platform/win/files/path_text.h"
#include "platform/win/text/utf_conversion.h"

namespace korvel::runner {

namespace channels = toolkit::channels;
namespace win = platform::win;

namespace {

// A label that contains one of these (lower-cased) names an uninstaller or a document.
constexpr std::array<const char*, 5> kExclusionWords = {"uninstall", "unins", "\xD1\x83\xD0\xB4\xD0\xB0\xD0\xBB",
                                                        "readme", "help"};

// Whether a path fits the shell's buffers, terminator included.
bool fitsPathBuffer(const std::string& path) { return text::utf16Length(path) < kProgramPathBufferChars; }

void storeFirst(ProgramMap& programs, const std::string& path, const std::string& label) {
  programs.emplace(ProgramKey(path), ProgramEntry{path, label});
}

}  // namespace

std::string LowerProgramText(const std::string& text) { return win::lowerPathText(text); }

std::u16string ProgramKey(const std::string& path) {
  std::string lowered = LowerProgramText(path);
  std::u16string key = win::strictUtf16FromUtf8(lowered);
  if (key.empty() && !lowered.empty()) {
    key.assign(lowered.begin(), lowered.end());  // not UTF-8: byte by byte, still one key per path
  }
  return key;
}

bool IsExcludedProgram(win::ShellPort& shell, const std::string& label, const std::string& target) {
  const std::string lowerLabel = LowerProgramText(label);
  for (const char* word : kExclusionWords) {
    if (lowerLabel.find(word) != std::string::npos) {
      return true;
    }
  }
  if (!LowerProgramText(target).ends_with(".exe")) {
    return true;
  }
  return !shell.fileExists(target);
}

std::string ResolveShortcutTarget(win::ShellPort& shell, const std::string& shortcutPath) {
  auto raw = shell.shortcutTarget(shortcutPath);
  if (!raw || raw->empty() || !fitsPathBuffer(*raw)) {
    return {};
  }
  auto expanded = shell.expandEnvironment(*raw);
  if (expanded && !expanded->empty() && fitsPathBuffer(*expanded)) {
    return *expanded;
  }
  return *raw;
}

std::string ReadFileDescription(win::ShellPort& shell, const std::string& path) {
  auto resource = shell.versionResource(path);
  if (!resource || resource->translations.empty()) {
    return {};
  }
  auto [language, codePage] = resource->translations.front();
  char table[9];
  std::snprintf(table, sizeof table, "%04x%04x", static_cast<unsigned>(language), static_cast<unsigned>(codePage));
  auto strings = resource->strings.find(table);
  if (strings == resource->strings.end()) {
    return {};
  }
  auto value = strings->second.find("FileDescription");
  if (value == strings->second.end()) {
    return {};
  }
  // The value ends at its terminating zero.
  return value->second.substr(0, value->second.find('\0'));
}

void ScanStartMenuFolder(win::ShellPort& shell, const std::string& folder, ProgramMap& programs) {
  if (folder.empty()) {
    return;
  }
  int visited = 0;
  shell.walkFolder(folder, [&](const win::FolderEntry& entry) {
    if (++visited > kMaxStartMenuEntries) {
      return false;
    }
    if (!entry.isRegularFile || !LowerProgramText(entry.path).ends_with(".lnk")) {
      return true;
    }
    const std::string label = win::fileStem(entry.path);
    const std::string target = ResolveShortcutTarget(shell, entry.path);
    if (target.empty() || IsExcludedProgram(shell, label, target)) {
      return true;
    }
    storeFirst(programs, target, label);
    return true;
  });
}

void AddRunningPrograms(win::ShellPort& shell, ProgramMap& programs) {
  const std::string windowsFolder = LowerProgramText(shell.knownFolderPath(win::KnownFolder::windows));
  const std::string skipPrefix = windowsFolder.empty() ? std::string() : windowsFolder + "\\";
  for (std::uint32_t processId : shell.processIds()) {
    auto path = shell.processImagePath(processId);
    if (!path || path->empty() || !fitsPathBuffer(*path)) {
      continue;
    }
    if (programs.contains(ProgramKey(*path)) ||
        (!skipPrefix.empty() && LowerProgramText(*path).starts_with(skipPrefix))) {
      continue;
    }
    std::string label = ReadFileDescription(shell, *path);
    if (label.empty()) {
      label = win::fileStem(*path);
    }
    if (!IsExcludedProgram(shell, label, *path)) {
      storeFirst(programs, *path, label);
    }
  }
}

void AddDesktopApplications(const std::vector<win::LaunchableApplication>& applications, ProgramMap& programs) {
  for (const win::LaunchableApplication& application : applications) {
    if (application.program.empty() || !fitsPathBuffer(application.program)) {
      continue;
    }
    storeFirst(programs, application.program, application.label.empty() ? win::fileStem(application.program)
                                                                        : application.label);
  }
}

channels::EncodableList CollectLaunchablePrograms(win::ShellPort& shell) {
  ProgramMap programs;
  if (auto desktop = shell.desktopApplications()) {
    AddDesktopApplications(*desktop, programs);
  } else {
    ScanStartMenuFolder(shell, shell.knownFolderPath(win::KnownFolder::commonPrograms), programs);
    ScanStartMenuFolder(shell, shell.knownFolderPath(win::KnownFolder::programs), programs);
    AddRunningPrograms(shell, programs);
  }
  channels::EncodableList list;
  list.reserve(programs.size());
  for (const auto& [key, entry] : programs) {
    list.emplace_back(channels::EncodableMap{{"packageName", entry.path}, {"label", entry.label}});
  }
  return list;
}

int IconSizeArgument(const channels::EncodableValue* size) {
  const auto* pixels = size == nullptr ? nullptr : size->getIf<std::int32_t>();
  if (pixels == nullptr) {
    return kDefaultIconSize;
  }
  return std::clamp<int>(*pixels, kMinIconSize, kMaxIconSize);
}

std::optional<channels::Bytes> EncodeIconPng(win::ShellPort& shell, const std::string& path, int size) {
  if (win::strictUtf16FromUtf8(path).empty()) {
    return std::nullopt;
  }
  if (auto png = shell.desktopIconPng(path, size)) {
    return png->empty() ? std::nullopt : std::optional<channels::Bytes>(std::move(*png));
  }
  auto icon = shell.extractIcon(path, 0, size);
  if (!icon) {
    icon = shell.fileIcon(path);
  }
  if (!icon) {
    return std::nullopt;
  }
  auto png = shell.encodePng(*icon);
  if (!png || png->empty()) {
    return std::nullopt;
  }
  return png;
}

}  // namespace korvel::runner

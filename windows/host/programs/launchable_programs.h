#pragma once

// Building the list of launchable programs and a program's icon, over the shell port. These
// run on the installed-programs worker.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/channels/encodable_value.h"
#include "platform/win/shell/shell_port.h"

namespace korvel::runner {

inline constexpr int kMaxStartMenuEntries = 4000;
inline constexpr std::size_t kProgramPathBufferChars = 1040;
inline constexpr int kDefaultIconSize = 48;
inline constexpr int kMinIconSize = 16;
inline constexpr int kMaxIconSize = 256;

struct ProgramEntry {
  std::string path;   // as found
  std::string label;  // shown to the user
};

// Programs by key: the path lower-cased, ordered by UTF-16 code unit; the first entry
// stored for a key wins.
using ProgramMap = std::map<std::u16string, ProgramEntry>;

// The lower-cased form the list compares by (ASCII, Latin-1 and Cyrillic letters folded).
std::string LowerProgramText(const std::string& text);
std::u16string ProgramKey(const std::string& path);

bool IsExcludedProgram(platform::win::ShellPort& shell, const std::string& label, const std::string& target);
std::string ResolveShortcutTarget(platform::win::ShellPort& shell, const std::string& shortcutPath);
std::string ReadFileDescription(platform::win::ShellPort& shell, const std::string& path);
void ScanStartMenuFolder(platform::win::ShellPort& shell, const std::string& folder, ProgramMap& programs);
void AddRunningPrograms(platform::win::ShellPort& shell, ProgramMap& programs);
// A desktop's own list (the first application of a program wins; no label: the file name).
void AddDesktopApplications(const std::vector<platform::win::LaunchableApplication>& applications,
                            ProgramMap& programs);
// The reply of "getLaunchableApps": maps of "packageName" and "label" in key order. Where the
// shell keeps a desktop list, that list; else the Start-menu shortcuts and running programs.
toolkit::channels::EncodableList CollectLaunchablePrograms(platform::win::ShellPort& shell);

// "size" as the call gave it: a 32-bit integer clamped to 16..256; anything else 48.
int IconSizeArgument(const toolkit::channels::EncodableValue* size);
// One complete PNG file of the program's icon (the desktop's, where the shell keeps a desktop
// list); nullopt when none could be made.
std::optional<toolkit::channels::Bytes> EncodeIconPng(platform::win::ShellPort& shell, const std::string& path,
                                                      int size);

}  // namespace korvel::runner

#include "windows/vpn_bridge/protected/tool_folder_trust.h"

#include "platform/win/files/path_text.h"

namespace korvel::runner {

namespace win = platform::win;

bool FolderIsTrusted(win::FilePort& files, const std::string& folder) {
  return !folder.empty() && !files.isWritableByNonAdministrators(folder);
}

bool ToolLocationIsTrusted(win::FilePort& files, const std::string& path) {
  return FolderIsTrusted(files, win::parentFolder(path));
}

std::string FindWireGuardExe(win::SecuredFilePort& files, const std::string& vpnFolder) {
  for (const std::string& candidate : {win::joinPath(vpnFolder, "wireguard.exe"), std::string(kStandardWireGuardExe)}) {
    // Without a vpn folder only the standard path is looked at, never a relative name.
    if (vpnFolder.empty() && candidate != kStandardWireGuardExe) continue;
    if (files.attributes(candidate).error == 0) {
      return candidate;
    }
  }
  return {};
}

std::string BundledToolPath(win::SecuredFilePort& files, const std::optional<std::string>& vpnFolder,
                            std::string_view name) {
  if (!vpnFolder || vpnFolder->empty()) return {};
  std::string path = win::joinPath(*vpnFolder, name);
  const auto entry = files.attributes(path);
  if (entry.error != 0 || entry.attributes.directory || entry.attributes.reparsePoint) return {};
  return path;
}

}  // namespace korvel::runner

#include "windows/vpn_bridge/protected/protected_storage.h"

#include <algorithm>
#include <limits>

#include "platform/win/errors/win32_error.h"
#include "platform/win/files/path_text.h"
#include "platform/win/files/security_descriptor.h"
#include "windows/vpn_bridge/protected/protected_paths.h"
#include "platform/win/errors/win32_error.h"

namespace korvel::runner {

namespace win = platform::win;

namespace {

constexpr char kNoProgramData[] = "Cannot resolve the system ProgramData directory";

bool fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

bool failWith(std::string* error, std::string_view prefix, std::uint32_t code) {
  return fail(error, std::string(prefix) + platform::win::Win32ErrorText(code));
}

bool isNotFound(std::uint32_t code) {
  return code == win::code(win::Win32Error::fileNotFound) || code == win::code(win::Win32Error::pathNotFound);
}

// The folder of a configuration path and the product folder above it.
struct ConfigFolders {
  std::string folder;
  std::string productFolder;
};

ConfigFolders foldersOf(const std::string& path) {
  ConfigFolders folders;
  folders.folder = win::parentFolder(win::withoutTrailingSeparators(path));
  folders.productFolder = win::parentFolder(win::withoutTrailingSeparators(folders.folder));
  return folders;
}

bool isPlainDirectory(win::SecuredFilePort& files, const std::string& folder) {
  auto attributes = files.attributes(folder);
  return attributes.error == 0 && attributes.attributes.directory && !attributes.attributes.reparsePoint;
}

}  // namespace

std::unique_ptr<win::PrivilegeGrant> EnablePrivilege(win::SecuredFilePort& files, const std::string& name,
                                                     std::string* error) {
  auto result = files.enablePrivilege(name);
  switch (result.failedAt) {
    case win::PrivilegeResult::Stage::none:
      return std::move(result.grant);
    case win::PrivilegeResult::Stage::openToken:
      failWith(error, "Cannot open process token: ", result.error);
      break;
    case win::PrivilegeResult::Stage::lookup:
      failWith(error, "Cannot resolve Windows privilege: ", result.error);
      break;
    case win::PrivilegeResult::Stage::adjust:
      failWith(error, "Cannot enable Windows privilege: ", result.error);
      break;
  }
  return nullptr;
}

bool ApplyProtectedSecurity(win::SecuredFilePort& files, const std::string& path, bool expectDirectory,
                            std::string_view sddl, std::string* error) {
  auto descriptor = win::parseSddl(sddl);
  if (!descriptor) {
    return failWith(error, "Cannot create security descriptor: ", win::code(win::Win32Error::invalidSecurityDescriptor));
  }
  if (!descriptor->dacl || descriptor->owner.empty() || descriptor->group.empty()) {
    return failWith(error, "Cannot read security descriptor DACL: ", win::code(win::Win32Error::invalidSecurityDescriptor));
  }
  // Giving the object to the local system account takes both privileges, for this call only.
  auto restore = EnablePrivilege(files, "SeRestorePrivilege", error);
  if (!restore) return false;
  auto takeOwnership = EnablePrivilege(files, "SeTakeOwnershipPrivilege", error);
  if (!takeOwnership) return false;

  auto opened = files.openObject(path);
  if (opened.error != 0) {
    return failWith(error, "Cannot open protected configuration object: ", opened.error);
  }
  auto tag = opened.object->tagInformation();
  if (tag.error != 0) {
    return failWith(error, "Protected configuration object type check failed: ", tag.error);
  }
  if (tag.attributes.reparsePoint || tag.attributes.directory != expectDirectory) {
    return failWith(error, "Protected configuration object is a reparse point or has the wrong type: ",
                    win::code(win::Win32Error::invalidData));
  }
  std::uint32_t code = opened.object->setSecurity(descriptor->owner, descriptor->group, *descriptor->dacl);
  if (code == 0) {
    auto owner = opened.object->owner();
    if (owner.error != 0) {
      code = owner.error;
    } else if (owner.owner != descriptor->owner) {
      code = win::code(win::Win32Error::invalidOwner);
    }
  }
  if (code != 0) {
    return failWith(error, "Cannot protect configuration owner/ACL: ", code);
  }
  return true;
}

bool EnsureProtectedDirectory(win::SecuredFilePort& files, const std::string& folder, std::string* error) {
  auto descriptor = win::parseSddl(kFolderCreateSddl);
  if (!descriptor) {
    return failWith(error, "Cannot create directory security descriptor: ",
                    win::code(win::Win32Error::invalidSecurityDescriptor));
  }
  if (auto code = files.createFolder(folder, *descriptor);
      code != 0 && code != win::code(win::Win32Error::alreadyExists)) {
    return failWith(error, "Cannot create protected configuration directory: ", code);
  }
  if (!isPlainDirectory(files, folder)) {
    return fail(error, "Protected configuration path is not a normal directory");
  }
  // Re-secured every time: a folder left by anyone else gets the protected owner and DACL.
  return ApplyProtectedSecurity(files, folder, true, kFolderApplySddl, error);
}

bool DeleteProtectedFile(win::SecuredFilePort& files, std::string* error, const std::string& path) {
  const auto code = files.deleteFile(path);
  if (code == 0 || isNotFound(code)) {
    return true;
  }
  return failWith(error, "Cannot delete protected configuration: ", code);
}

bool WriteProtectedConfig(win::SecuredFilePort& files, const std::string& path, std::span<const std::uint8_t> content,
                          std::string* error) {
  if (path.empty()) {
    return fail(error, kNoProgramData);
  }
  const auto folders = foldersOf(path);
  if (!EnsureProtectedDirectory(files, folders.productFolder, error) ||
      !EnsureProtectedDirectory(files, folders.folder, error)) {
    return false;
  }
  auto descriptor = win::parseSddl(kFileCreateSddl);
  if (!descriptor) {
    return failWith(error, "Cannot create configuration security descriptor: ",
                    win::code(win::Win32Error::invalidSecurityDescriptor));
  }
  const std::string temporary = TemporaryConfigPath(path);
  if (auto code = files.deleteFile(temporary); code != 0 && !isNotFound(code)) {
    return failWith(error, "Cannot remove stale temporary configuration: ", code);
  }
  auto created = files.createNew(temporary, *descriptor, {.hidden = true, .notContentIndexed = true});
  if (created.error != 0) {
    return failWith(error, "Cannot create protected temporary configuration: ", created.error);
  }
  const auto discard = [&](std::string_view prefix, std::uint32_t code) {
    created.file->close();
    files.deleteFile(temporary);
    return failWith(error, prefix, code);
  };
  for (std::size_t at = 0; at < content.size();) {
    const std::size_t chunk = std::min<std::size_t>(content.size() - at, std::numeric_limits<std::uint32_t>::max());
    auto written = created.file->write(content.subspan(at, chunk));
    if (written.error != 0 || written.written == 0) {
      return discard("Cannot write protected configuration: ",
                     written.error != 0 ? written.error : win::code(win::Win32Error::genFailure));
    }
    at += written.written;
  }
  if (auto code = created.file->flush(); code != 0) {
    return discard("Cannot flush protected configuration: ", code);
  }
  created.file->close();
  if (auto code = files.moveReplace(temporary, path); code != 0) {
    files.deleteFile(temporary);
    return failWith(error, "Cannot publish protected configuration atomically: ", code);
  }
  if (!ApplyProtectedSecurity(files, path, false, kFileApplySddl, error)) {
    files.deleteFile(path);
    return false;
  }
  return true;
}

bool RemoveProtectedConfig(win::SecuredFilePort& files, const std::string& path, std::string* error) {
  if (path.empty()) {
    return fail(error, kNoProgramData);
  }
  const auto folders = foldersOf(path);
  if (auto attributes = files.attributes(folders.folder); attributes.error != 0 && isNotFound(attributes.error)) {
    if (isPlainDirectory(files, folders.productFolder)) {
      files.removeFolder(folders.productFolder);  // only when empty
    }
    return true;
  }
  // Re-secured before anything in them is deleted.
  if (!EnsureProtectedDirectory(files, folders.productFolder, error) ||
      !EnsureProtectedDirectory(files, folders.folder, error)) {
    return false;
  }
  const bool temporaryGone = DeleteProtectedFile(files, error, TemporaryConfigPath(path));
  const bool fileGone = DeleteProtectedFile(files, error, path);
  if (!temporaryGone || !fileGone) {
    return false;
  }
  files.removeFolder(folders.folder);
  files.removeFolder(folders.productFolder);
  return true;
}

bool RemoveWireGuardConfig(win::SecuredFilePort& files, std::string_view commonAppData, std::string* error) {
  return RemoveProtectedConfig(files, WireGuardConfigPath(commonAppData), error);
}

bool RemoveAwgConfig(win::SecuredFilePort& files, std::string_view commonAppData, std::string* error) {
  return RemoveProtectedConfig(files, AwgConfigPath(commonAppData), error);
}

void RemoveLegacyTempConfig(win::SecuredFilePort& files, const BridgeLogSink& log) {
  if (!isPlainDirectory(files, std::string(kLegacyTempFolder))) {
    return;
  }
  auto attributes = files.attributes(std::string(kLegacyTempConfig));
  if (attributes.error != 0 || attributes.attributes.directory || attributes.attributes.reparsePoint) {
    return;
  }
  if (auto code = files.deleteFile(std::string(kLegacyTempConfig)); code == 0) {
    if (log) log("removed legacy C:\\Temp\\KorvelVPN.conf");
  } else if (log) {
    log("WARNING: cannot remove legacy C:\\Temp\\KorvelVPN.conf: " + platform::win::Win32ErrorText(code));
  }
}

}  // namespace korvel::runner

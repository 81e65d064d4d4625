#pragma once

// Protected configuration storage: files that hold keys or server credentials, written into
// folders that only the local system account and the administrators can open, published in
// one step, and removed with their folders after the tunnel.
//
//   std::string error;
//   if (!WriteProtectedConfig(files, WireGuardConfigPath(programData), bytes, &error)) ...
//   RemoveProtectedConfig(files, WireGuardConfigPath(programData), &error);
//
// A folder or file that is a reparse point (a junction or a link to somewhere else) is never
// written through. Every function answers false with a message in `error` (when given) on
// failure; none throws. The storage is used by one tunnel operation at a time (under the
// bridge's engine lock, or at start-up and shutdown).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/win/files/secured_file_port.h"
#include "windows/vpn_bridge/log/bridge_log_sink.h"

namespace korvel::runner {

// The security descriptors of the protected storage, in SDDL: full access for the local
// system account and the administrators only, owner and group the local system account.
inline constexpr std::string_view kFolderCreateSddl = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
inline constexpr std::string_view kFolderApplySddl = "O:SYG:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
inline constexpr std::string_view kFileCreateSddl = "D:P(A;;FA;;;SY)(A;;FA;;;BA)";
inline constexpr std::string_view kFileApplySddl = "O:SYG:SYD:P(A;;FA;;;SY)(A;;FA;;;BA)";

bool WriteProtectedConfig(platform::win::SecuredFilePort& files, const std::string& path,
                          std::span<const std::uint8_t> content, std::string* error);
// The file, its temporary twin, then the folder and the product folder when they are empty.
bool RemoveProtectedConfig(platform::win::SecuredFilePort& files, const std::string& path, std::string* error);
bool RemoveWireGuardConfig(platform::win::SecuredFilePort& files, std::string_view commonAppData,
                           std::string* error);
bool RemoveAwgConfig(platform::win::SecuredFilePort& files, std::string_view commonAppData, std::string* error);

// Afterwards `folder` exists as a plain folder with the protected owner and DACL.
bool EnsureProtectedDirectory(platform::win::SecuredFilePort& files, const std::string& folder, std::string* error);
// Owner, group and protected DACL of `sddl` on the existing file or folder at `path`.
bool ApplyProtectedSecurity(platform::win::SecuredFilePort& files, const std::string& path, bool expectDirectory,
                            std::string_view sddl, std::string* error);
// The privilege, enabled until the answer ends; none (and a message) on failure.
std::unique_ptr<platform::win::PrivilegeGrant> EnablePrivilege(platform::win::SecuredFilePort& files,
                                                               const std::string& name, std::string* error);
// True when the file is gone afterwards.
bool DeleteProtectedFile(platform::win::SecuredFilePort& files, std::string* error, const std::string& path);
// Deletes the file earlier versions left in "C:\Temp"; says what it did in the bridge log.
void RemoveLegacyTempConfig(platform::win::SecuredFilePort& files, const BridgeLogSink& log);

}  // namespace korvel::runner

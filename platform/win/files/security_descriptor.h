#pragma once

// SecurityDescriptor: the owner, group and DACL of a file or folder, read from the SDDL
// texts the runner writes its protected folders with.
//
//   auto sd = parseSddl("O:SYG:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
//   sd->owner == "S-1-5-18";  sd->dacl->isProtected;  sd->dacl->entries[1].sid == "S-1-5-32-544"
//
// The part of SDDL understood: "O:" and "G:" with a SID or one of the aliases SY, BA, BU,
// WD, AU, CO; "D:" with the flags P and AI and entries "(type;flags;rights;;;sid)" of the
// types A and D, the flags OI, CI, NP, IO, ID and the rights FA, FR, FW, FX, GA, GR, GW, GX
// or a 0x number. Anything else fails, as the system's converter would.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform::win {

inline constexpr std::string_view kLocalSystemSid = "S-1-5-18";
inline constexpr std::string_view kAdministratorsSid = "S-1-5-32-544";

inline constexpr std::uint32_t kFileAllAccess = 0x001F01FF;

struct AccessEntry {
  bool allow = true;
  bool objectInherit = false;     // OI: files below take it
  bool containerInherit = false;  // CI: folders below take it
  bool inherited = false;         // ID
  std::uint32_t rights = 0;
  std::string sid;
  bool operator==(const AccessEntry&) const = default;
};

struct Dacl {
  bool isProtected = false;  // P: entries of the folders above are not inherited
  std::vector<AccessEntry> entries;
  bool operator==(const Dacl&) const = default;
};

struct SecurityDescriptor {
  std::string owner;  // SID text; empty: not given
  std::string group;
  std::optional<Dacl> dacl;  // nullopt: no DACL part
  bool operator==(const SecurityDescriptor&) const = default;
};

// nullopt when the text is not SDDL of the form above.
std::optional<SecurityDescriptor> parseSddl(std::string_view sddl);

// Whether only the local system account and the administrators are granted anything.
bool grantsOnlySystemAndAdministrators(const Dacl& dacl);

}  // namespace korvel::platform::win

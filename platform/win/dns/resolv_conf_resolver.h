#pragma once

// The namespace's resolv.conf as the system resolver, where resolved does not run: while
// any link has settings the file names their servers and domains (the latest given first),
// keeping the earlier file's "options" lines and, where no link gives servers or domains,
// its own; when no link has settings, the earlier file comes back. The earlier file (its bytes, or the link it was, or that there was none) is written
// to the crash journal before the first change and deleted after it is back, so that the
// next start puts back what a crashed run left in place:
//
//   ResolvConfResolver resolver("/etc/resolv.conf", registry);   // puts back a leftover
//
// The file is replaced durably; where it is a mount point of its own (a container's or
// `ip netns exec`'s bind mount, which cannot be renamed over) it is rewritten in place.

#include <filesystem>
#include <string>

#include "platform/win/dns/system_resolver.h"
#include "platform/win/registry/registry_port.h"

namespace korvel::platform::win {

// The journal's values under HKEY_LOCAL_MACHINE\SOFTWARE\KorvelVPN: the earlier file's
// kind (REG_DWORD, written last) and its bytes or link target (REG_BINARY).
inline constexpr const char* kResolvConfJournalKey = "SOFTWARE\\KorvelVPN";
inline constexpr const char* kResolvConfKindValue = "ResolvConfBackupKind";
inline constexpr const char* kResolvConfBytesValue = "ResolvConfBackup";
// The largest resolv.conf read or journalled.
inline constexpr std::size_t kMaxResolvConfBytes = 64 * 1024;

class ResolvConfResolver final : public SystemResolver {
 public:
  ResolvConfResolver(std::filesystem::path file, RegistryPort& journal);

  std::uint32_t apply(int changed, const LinkDns& dns, const std::vector<LinkDnsEntry>& all) override;
  // There is no cache to empty.
  bool flushCaches() override { return true; }

 private:
  // Puts the journalled file back and deletes the record; 0 when there was none.
  std::uint32_t restoreJournalled();
  std::uint32_t journalCurrent();

  std::filesystem::path _file;
  RegistryPort& _journal;
  // The earlier file's lines by keyword ("nameserver", "search" with "domain", "options"),
  // kept while ours is in place: what no link replaces stays as it was.
  struct EarlierLines {
    std::string servers;
    std::string domains;
    std::string options;
  };
  EarlierLines _earlier;
};

}  // namespace korvel::platform::win

/*
 * Answers identity queries from the process's /proc entry, the effective uid and the passwd
 * database. The uid travels as SID text: userSid builds it from the prefix and lookupAccount
 * parses it back, so both directions must keep sharing kSidPrefix.
 */
#include "platform/win/identity/linux_identity.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace korvel::platform::win {

namespace {
constexpr std::string_view kSidPrefix = "S-1-5-21-0-0-0-";
}

LinuxIdentity::LinuxIdentity(std::filesystem::path procSelf) : _procSelf(std::move(procSelf)) {}

std::optional<std::string> LinuxIdentity::executablePath() const {
  std::error_code error;
  auto path = std::filesystem::read_symlink(_procSelf / "exe", error);
  if (error || path.empty()) {
    return std::nullopt;
  }
  return path.string();
}

std::uint32_t LinuxIdentity::processId() const { return static_cast<std::uint32_t>(::getpid()); }

std::string LinuxIdentity::commandLine() const {
  std::ifstream in(_procSelf / "cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The kernel ends each argument with a zero byte. Trailing ones go first, so "a\0b\0" becomes "a
  // b" without a space at the end; a file that cannot be read gives an empty text.
  while (!raw.empty() && raw.back() == '\0') {
    raw.pop_back();
  }
  for (char& c : raw) {
    if (c == '\0') {
      c = ' ';
    }
  }
  return raw;
}

std::optional<std::string> LinuxIdentity::userSid() const { return sidOfUid(::geteuid()); }

std::optional<AccountName> LinuxIdentity::lookupAccount(const std::string& sid) const {
  auto uid = uidOfSid(sid);
  if (!uid) {
    return std::nullopt;
  }
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf may answer -1 for no fixed limit, hence the fallback size.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // An unknown uid can return 0 with found left null, so both are checked. The name points into
  // buffer and is copied before that goes away.
  if (::getpwuid_r(*uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_name == nullptr) {
    return std::nullopt;
  }
  return AccountName{"", found->pw_name};
}

std::string LinuxIdentity::sidOfUid(uid_t uid) { return std::string(kSidPrefix) + std::to_string(uid); }

std::optional<uid_t> LinuxIdentity::uidOfSid(const std::string& sid) {
  if (!sid.starts_with(kSidPrefix) || sid.size() == kSidPrefix.size()) {
    return std::nullopt;
  }
  uid_t uid = 0;
  const char* first = sid.data() + kSidPrefix.size();
  const char* last = sid.data() + sid.size();
  auto [end, error] = std::from_chars(first, last, uid);
  // The whole rest must be a number that fits uid_t: "12x" stops before last, and too many digits
  // set error.
  if (error != std::errc() || end != last) {
    return std::nullopt;
  }
  return uid;
}

std::unique_ptr<IdentityPort> makeLinuxIdentityPort() { return std::make_unique<LinuxIdentity>(); }

}  // namespace korvel::platform::win

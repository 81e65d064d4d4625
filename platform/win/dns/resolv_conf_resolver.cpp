/*
 * Takes over one resolver configuration file and gives it back. The constructor first undoes
 * whatever the journal still records. The first apply with settings journals the current file and
 * keeps its lines by keyword in _earlier; that and later applies rebuild the whole text from all
 * links, with those lines filling the gaps. An apply without any settings restores the file and
 * drops the record. The journal's kind value is the switch: while it exists, the earlier file is
 * held there and is not recorded again.
 */
#include "platform/win/dns/resolv_conf_resolver.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "lib/files/bounded_read.h"
#include "lib/files/durable_replace.h"
#include "lib/log/log.h"
#include "lib/text/split.h"
#include "platform/win/errors/win32_error.h"

namespace korvel::platform::win {

namespace {

namespace fs = std::filesystem;

// These numbers are stored in the journal and read back by later runs, so they must keep their
// meaning. A number outside the three makes the restore answer invalidData and leave the file
// alone.
enum class EarlierKind : std::uint32_t { file = 1, link = 2, missing = 3 };

// Mode 0644: lookups run in processes of any user, so the file must stay readable to all.
constexpr fs::perms kResolvConfMode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                      fs::perms::others_read;

std::uint32_t codeOfErrno(const std::error_code& error) {
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
    return code(Win32Error::accessDenied);
  }
  return code(Win32Error::genFailure);
}

// A temporary beside the file, named for this process: the folder may be shared with programs
// in other namespaces (a bind-mounted resolv.conf lives in the machine's /etc), and two
// writers must not take each other's temporary.
fs::path besideFile(const fs::path& file, const char* suffix) {
  // For process 41, "resolv.conf" with the suffix ".korvel-new" becomes
  // "resolv.conf.korvel-new-41". Staying in the same folder lets the temporary be renamed over the
  // file.
  return file.parent_path() / (file.filename().string() + suffix + "-" + std::to_string(::getpid()));
}

// Writes the bytes over the file's own inode: for a file that is a mount point.
std::error_code rewriteInPlace(const fs::path& file, std::string_view bytes) {
  // O_NOFOLLOW makes the open fail on a symbolic link instead of emptying the file it points to.
  const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {errno, std::generic_category()};
  std::error_code error;
  while (!bytes.empty() && !error) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // A write interrupted by a signal has stored nothing and is repeated; a short write drops only
    // the stored part, and the loop sends the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = {errno, std::generic_category()};
    } else {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  if (!error && ::fsync(fd) != 0) error = {errno, std::generic_category()};
  // The descriptor is closed on every path, but a close error is reported only when nothing failed
  // before it, so the first cause survives.
  if (::close(fd) != 0 && !error) error = {errno, std::generic_category()};
  return error;
}

std::error_code writeResolvConf(const fs::path& file, std::string_view bytes) {
  const auto error =
      files::replaceFile(file, bytes, {.mode = kResolvConfMode, .temporary = besideFile(file, ".korvel-new")});
  // Renaming over a mount point fails with EBUSY, and a rename across mounts with EXDEV. Only
  // these two lead to the in-place rewrite; other errors go back to the caller.
  if (error == std::errc::device_or_resource_busy || error == std::errc::cross_device_link) {
    return rewriteInPlace(file, bytes);
  }
  return error;
}

std::error_code linkDurably(const fs::path& file, const std::string& target) {
  const auto temporary = besideFile(file, ".korvel-link");
  std::error_code error;
  // create_symlink fails when the name exists, so a temporary left by an earlier process with the
  // same id has to go first. The outcome here doesn't matter, because the next call sets the error
  // anew.
  fs::remove(temporary, error);
  fs::create_symlink(target, temporary, error);
  if (error) return error;
  error = files::renameDurably(temporary, file);
  if (error) fs::remove(temporary, error);
  return error;
}

void appendUnique(std::vector<std::string>& list, const std::vector<std::string>& more) {
  for (const auto& item : more) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
  }
}

}  // namespace

ResolvConfResolver::ResolvConfResolver(fs::path file, RegistryPort& journal)
    : _file(std::move(file)), _journal(journal) {
  if (const auto result = restoreJournalled(); result != 0) {
    log::error("dns", "the resolver configuration an earlier run left could not be put back: " +
                          WindowsErrorText(result));
  }
}

std::uint32_t ResolvConfResolver::journalCurrent() {
  std::error_code error;
  // symlink_status looks at the link itself. Following it would record a linked file as a plain
  // one, and the restore could not bring the link back.
  const auto status = fs::symlink_status(_file, error);
  EarlierKind kind = EarlierKind::file;
  std::string bytes;
  std::string content;
  if (status.type() == fs::file_type::not_found) {
    kind = EarlierKind::missing;
  } else if (status.type() == fs::file_type::symlink) {
    kind = EarlierKind::link;
    bytes = fs::read_symlink(_file, error).string();
    // Failing before the journal is written makes apply stop before it touches the file, so
    // nothing is replaced that could not be restored.
    if (error || bytes.size() > kMaxResolvConfBytes) return code(Win32Error::genFailure);
    // What the link names, for its lines; a dangling link has none.
    const auto read = files::readFileBounded(fs::weakly_canonical(_file, error), kMaxResolvConfBytes);
    if (read.status == files::BoundedReadStatus::ok) content = read.bytes;
  } else {
    const auto read = files::readFileBounded(_file, kMaxResolvConfBytes);
    if (read.status != files::BoundedReadStatus::ok) return code(Win32Error::genFailure);
    bytes = read.bytes;
    content = read.bytes;
  }
  // The bytes first, so that a kind is never recorded without them.
  if (const auto result = _journal.setValue(RegistryHive::localMachine, kResolvConfJournalKey, kResolvConfBytesValue,
                                            RegistryBinary(bytes.begin(), bytes.end()));
      result != 0) {
    return result;
  }
  if (const auto result = _journal.setValue(RegistryHive::localMachine, kResolvConfJournalKey, kResolvConfKindValue,
                                            static_cast<std::uint32_t>(kind));
      result != 0) {
    return result;
  }
  // The kept lines are rebuilt only once both journal values are stored. "search lan" and "domain
  // lan" both land in domains, while comments and other keywords are left out of the rewritten
  // file and come back only with the restore.
  _earlier = {};
  for (const auto line : text::split(content, '\n')) {
    const auto word = text::firstWord(line);
    std::string* group = word == "nameserver"                  ? &_earlier.servers
                         : word == "search" || word == "domain" ? &_earlier.domains
                         : word == "options"                    ? &_earlier.options
                                                                : nullptr;
    if (group != nullptr) group->append(line).append("\n");
  }
  return 0;
}

std::uint32_t ResolvConfResolver::restoreJournalled() {
  const auto kind = _journal.readDword(RegistryHive::localMachine, kResolvConfJournalKey, kResolvConfKindValue);
  // No kind means no record, whatever the bytes value holds, so there is nothing to undo and the
  // call succeeds.
  if (!kind) return 0;
  const auto query =
      _journal.queryValue(RegistryHive::localMachine, kResolvConfJournalKey, kResolvConfBytesValue, kMaxResolvConfBytes);
  const auto* bytes = std::get_if<RegistryBinary>(&query.value);
  std::error_code error;
  switch (static_cast<EarlierKind>(*kind)) {
    case EarlierKind::file:
      // An empty file is a valid earlier state, so zero bytes are accepted here, while an empty
      // link target is refused below.
      if (query.error != 0 || bytes == nullptr) return code(Win32Error::invalidData);
      error = writeResolvConf(_file, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
      break;
    case EarlierKind::link:
      if (query.error != 0 || bytes == nullptr || bytes->empty()) return code(Win32Error::invalidData);
      error = linkDurably(_file, std::string(bytes->begin(), bytes->end()));
      break;
    case EarlierKind::missing:
      // Removing a file that is already gone is not an error, so this case can be repeated after
      // an interrupted restore.
      fs::remove(_file, error);
      break;
    default:
      return code(Win32Error::invalidData);
  }
  // A failed restore returns with the record intact, so a later apply without settings or the next
  // start can try again.
  if (error) return codeOfErrno(error);
  // The kind goes first: a crash between the two deletions then leaves bytes alone, which read as
  // no record. The other order could leave a kind without bytes, which later restores would
  // refuse.
  _journal.deleteValue(RegistryHive::localMachine, kResolvConfJournalKey, kResolvConfKindValue);
  _journal.deleteValue(RegistryHive::localMachine, kResolvConfJournalKey, kResolvConfBytesValue);
  _earlier = {};
  return 0;
}

// The file has no per-link sections, so the changed link and its settings are ignored and the text
// is derived from all links. This is also why the inherited forget works here.
std::uint32_t ResolvConfResolver::apply(int, const LinkDns&, const std::vector<LinkDnsEntry>& all) {
  if (all.empty()) return restoreJournalled();
  // Only the first change journals the file. Doing it again would record the text written below as
  // the earlier file and lose the real one.
  if (!_journal.readDword(RegistryHive::localMachine, kResolvConfJournalKey, kResolvConfKindValue)) {
    if (const auto result = journalCurrent(); result != 0) return result;
  }
  std::vector<const LinkDnsEntry*> latestFirst;
  for (const auto& entry : all) latestFirst.push_back(&entry);
  std::sort(latestFirst.begin(), latestFirst.end(), [](auto* a, auto* b) { return a->order > b->order; });
  std::vector<std::string> servers;
  std::vector<std::string> domains;
  for (const auto* entry : latestFirst) {
    appendUnique(servers, entry->dns.servers);
    appendUnique(domains, entry->dns.domains);
  }
  std::string text = "# Written by KorvelVPN while its tunnel is connected; the earlier file comes back when it ends.\n";
  // Servers and domains fall back separately: links that give only domains keep the earlier
  // nameserver lines, and links that give only servers keep the earlier search lines.
  if (servers.empty()) text += _earlier.servers;
  for (const auto& server : servers) text += "nameserver " + server + "\n";
  if (domains.empty()) {
    text += _earlier.domains;
  } else {
    text += "search";
    for (const auto& domain : domains) text += " " + domain;
    text += "\n";
  }
  text += _earlier.options;
  if (const auto error = writeResolvConf(_file, text)) return codeOfErrno(error);
  return 0;
}

}  // namespace korvel::platform::win

// The secured file port on Linux (secured_file_port.h): symbolic links are the reparse
// points, DACLs become mode bits, the local system account is root.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

#include "lib/files/durable_replace.h"
#include "platform/win/errors/win32_error.h"
#include "platform/win/files/secured_file_port.h"

namespace korvel::platform::win {

namespace {

// Zero passes through as success, so a caller may hand over any errno value. An errno with no case
// of its own becomes genFailure.
std::uint32_t fromErrno(int error) {
  switch (error) {
    case 0:
      return 0;
    case ENOENT:
      return code(Win32Error::fileNotFound);
    case ENOTDIR:
      return code(Win32Error::pathNotFound);
    case EEXIST:
      return code(Win32Error::alreadyExists);
    case ENOTEMPTY:
      return code(Win32Error::dirNotEmpty);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return code(Win32Error::accessDenied);
    // This is what open with O_NOFOLLOW reports when the last part of the path is a symbolic link,
    // so openObject answers invalidData for a link.
    case ELOOP:
      return code(Win32Error::invalidData);
    case ENOSPC:
      return code(Win32Error::diskFull);
    default:
      return code(Win32Error::genFailure);
  }
}

std::uint32_t fromErrorCode(const std::error_code& error) { return error ? fromErrno(error.value()) : 0; }

// A folder's path whose parent is missing answers path-not-found, as on Windows.
std::uint32_t notFoundOf(const std::string& path, int error) {
  // The errno arrives by value, so the stat below may overwrite the global one. With "/a/b/c"
  // missing, the answer is fileNotFound if "/a/b" exists and pathNotFound if it does not.
  if (error != ENOENT) return fromErrno(error);
  const auto parent = std::filesystem::path(path).parent_path();
  struct stat info {};
  return parent.empty() || ::stat(parent.c_str(), &info) == 0 ? code(Win32Error::fileNotFound)
                                                              : code(Win32Error::pathNotFound);
}

std::string sidOfUser(uid_t uid) {
  // User 1000 becomes "S-1-5-21-0-0-0-1000". Root gets exactly kLocalSystemSid, so an owner read
  // back compares equal to the text given to setSecurity.
  return uid == 0 ? std::string(kLocalSystemSid) : "S-1-5-21-0-0-0-" + std::to_string(uid);
}

// A missing DACL and an empty one both give owner-only access. One allow entry for any other SID
// opens the object to reading by group and others, whichever rights the entry names. Folders also
// carry the execute bits, without which nothing inside them could be reached.
mode_t modeFor(const std::optional<Dacl>& dacl, bool folder) {
  const bool ownerOnly = !dacl || grantsOnlySystemAndAdministrators(*dacl);
  if (folder) return ownerOnly ? 0700 : 0755;
  return ownerOnly ? 0600 : 0644;
}

class LinuxSecuredFile final : public SecuredFile {
 public:
  explicit LinuxSecuredFile(files::NewFile file) : _file(std::move(file)) {}
  SecuredWriteResult write(std::span<const std::uint8_t> bytes) override {
    if (!_file.isOpen()) return {code(Win32Error::invalidHandle), 0};
    std::size_t written = 0;
    auto error = _file.writeSome(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), written);
    // The count is handed back even beside an error. A caller has to loop over the remaining
    // bytes, since one call may write fewer than asked.
    return {fromErrorCode(error), written};
  }
  std::uint32_t flush() override {
    return _file.isOpen() ? fromErrorCode(_file.flushToDisk()) : code(Win32Error::invalidHandle);
  }
  std::uint32_t close() override { return fromErrorCode(_file.close()); }

 private:
  files::NewFile _file;
};

// Opened with O_NOFOLLOW: a symbolic link is refused by the open itself, so the object
// inspected is the one changed.
class LinuxSecuredObject final : public SecuredObject {
 public:
  // Takes ownership of the descriptor. It must be open and belong to nobody else, because the
  // destructor closes it unconditionally.
  explicit LinuxSecuredObject(int fd) : _fd(fd) {}
  ~LinuxSecuredObject() override { ::close(_fd); }

  AttributesResult tagInformation() override {
    struct stat info {};
    if (::fstat(_fd, &info) != 0) return {fromErrno(errno), {}};
    // hidden and notContentIndexed keep their default of false, as mode bits have no counterpart
    // for them.
    return {0, {.directory = S_ISDIR(info.st_mode), .reparsePoint = S_ISLNK(info.st_mode)}};
  }

  // Changes go through the descriptor, so renaming the path meanwhile cannot redirect them. The
  // group argument is not used; only a change of owner to root sets a group, and that is group 0.
  // The two steps are not atomic: when fchmod fails, a changed owner stays changed.
  std::uint32_t setSecurity(const std::string& owner, const std::string&, const Dacl& dacl) override {
    struct stat info {};
    if (::fstat(_fd, &info) != 0) return fromErrno(errno);
    // An object root already owns skips fchown, which an unprivileged process could not do. On
    // failure the method returns before the mode is touched.
    if (owner == kLocalSystemSid && info.st_uid != 0 && ::fchown(_fd, 0, 0) != 0) {
      return code(Win32Error::invalidOwner);
    }
    // The mode read before fchown is still good here, because only the file type is taken from it
    // and that cannot change.
    return ::fchmod(_fd, modeFor(dacl, S_ISDIR(info.st_mode))) == 0 ? 0u : fromErrno(errno);
  }

  OwnerResult owner() override {
    struct stat info {};
    if (::fstat(_fd, &info) != 0) return {fromErrno(errno), {}};
    return {0, sidOfUser(info.st_uid)};
  }

 private:
  int _fd;
};

// Holds nothing and undoes nothing when destroyed: the process had root's power before the grant
// and keeps it afterwards.
class RootPrivilege final : public PrivilegeGrant {};

// Only absolute paths name anything here: a Windows path ("C:\\Temp\\x") or a relative one
// would land in whatever folder the program was started in.
bool onThisSystem(const std::string& path) { return !path.empty() && path.front() == '/'; }

// The answer for paths that onThisSystem refuses, given before any system call is made.
constexpr std::uint32_t kNoSuchPath = code(Win32Error::pathNotFound);

class LinuxSecuredFilePort final : public SecuredFilePort {
 public:
  AttributesResult attributes(const std::string& path) override {
    if (!onThisSystem(path)) return {kNoSuchPath, {}};
    struct stat info {};
    // lstat describes a link itself, so a link to a folder reports reparsePoint true and directory
    // false.
    if (::lstat(path.c_str(), &info) != 0) return {notFoundOf(path, errno), {}};
    return {0, {.directory = S_ISDIR(info.st_mode), .reparsePoint = S_ISLNK(info.st_mode)}};
  }

  std::uint32_t createFolder(const std::string& path, const SecurityDescriptor& security) override {
    if (!onThisSystem(path)) return kNoSuchPath;
    // The mode is given to mkdir itself, so the folder never exists with wider access; the umask
    // can only narrow it. Of the descriptor only the DACL is used, and the new folder belongs to
    // the process's effective user.
    if (::mkdir(path.c_str(), modeFor(security.dacl, true)) == 0) return 0;
    // The last name is the one being created, so ENOENT can only concern a folder above it.
    return errno == ENOENT ? code(Win32Error::pathNotFound) : fromErrno(errno);
  }

  std::uint32_t removeFolder(const std::string& path) override {
    if (!onThisSystem(path)) return kNoSuchPath;
    return ::rmdir(path.c_str()) == 0 ? 0u : notFoundOf(path, errno);
  }

  SecuredCreateResult createNew(const std::string& path, const SecurityDescriptor& security,
                                SecuredCreateOptions) override {
    if (!onThisSystem(path)) return {kNoSuchPath, nullptr};
    files::NewFile file;
    const auto mode = static_cast<files::FileMode>(modeFor(security.dacl, false));
    if (auto error = files::createNewFile(path, mode, file)) {
      // Tested before the general mapping, which would turn EEXIST into alreadyExists, the code
      // createFolder gives for a taken name.
      if (error == std::errc::file_exists) return {code(Win32Error::fileExists), nullptr};
      return {error.value() == ENOENT ? code(Win32Error::pathNotFound) : fromErrorCode(error), nullptr};
    }
    return {0, std::make_unique<LinuxSecuredFile>(std::move(file))};
  }

  std::uint32_t deleteFile(const std::string& path) override {
    if (!onThisSystem(path)) return kNoSuchPath;
    // unlink removes a symbolic link itself and leaves its target alone. For a folder Linux
    // reports EISDIR, which becomes accessDenied.
    return ::unlink(path.c_str()) == 0 ? 0u : notFoundOf(path, errno);
  }

  std::uint32_t moveReplace(const std::string& from, const std::string& to) override {
    // Both ends are checked before anything moves, so a bad target leaves the source in place.
    if (!onThisSystem(from) || !onThisSystem(to)) return kNoSuchPath;
    return fromErrorCode(files::renameDurably(from, to));
  }

  SecuredObjectResult openObject(const std::string& path) override {
    if (!onThisSystem(path)) return {kNoSuchPath, nullptr};
    // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer. O_RDONLY works
    // for folders as well as files, and changing owner or mode needs no write access. O_NOFOLLOW
    // covers only the last part of the path; links among the folders above are still followed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {notFoundOf(path, errno), nullptr};
    return {0, std::make_unique<LinuxSecuredObject>(fd)};
  }

  // Changing owners is root's alone; nothing is switched on or off.
  PrivilegeResult enablePrivilege(const std::string& name) override {
    // The name is checked before the user, so an unknown name fails at the lookup stage even for
    // root, while a known one without root fails at the adjust stage.
    if (name != "SeRestorePrivilege" && name != "SeTakeOwnershipPrivilege" && name != "SeBackupPrivilege" &&
        name != "SeSecurityPrivilege") {
      return {PrivilegeResult::Stage::lookup, code(Win32Error::noSuchPrivilege), nullptr};
    }
    if (::geteuid() != 0) {
      return {PrivilegeResult::Stage::adjust, code(Win32Error::notAllAssigned), nullptr};
    }
    return {PrivilegeResult::Stage::none, 0, std::make_unique<RootPrivilege>()};
  }
};

}  // namespace

std::unique_ptr<SecuredFilePort> makeLinuxSecuredFilePort() { return std::make_unique<LinuxSecuredFilePort>(); }

}  // namespace korvel::platform::win

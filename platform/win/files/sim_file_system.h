#pragma once

// SimFileSystem: the simulated file system of the file port, a facet of the shared SimHost.
// Files are byte strings under Windows path texts (compared case-insensitively, "/" taken
// as "\"); folders exist when added (a file's folder must exist to create it there).
//
//   auto& fs = host.facet<SimFileSystem>();
//   fs.addFolder("C:\\Users\\alice\\Documents");
//   fs.denyWrites("C:\\Users\\alice\\Documents");         // creation there: accessDenied
//   fs.failNext(FileOp::write, FileError::ioError);       // the next write fails once
//   fs.setWritableByNonAdministrators("C:\\Tools", true);
//   fs.openByOther("C:\\Tools\\a.log", FileAccess::write);   // sharingViolation while shared read-only
//
// The secured operations (secured_file_port.h) keep a security descriptor and attributes per
// folder and file; a junction is a folder entry that is a reparse point:
//
//   fs.addJunction("C:\\ProgramData\\KorvelVPN\\WireGuard");   // refused as a protected folder
//   fs.failSecured(SecuredOp::setSecurity, 5);                 // the next owner/DACL change: 5
//   fs.setPrivilegesHeld(false);                               // a runner without admin rights
//   fs.securityOf(path)->dacl->isProtected

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/win/files/file_port.h"
#include "platform/win/files/secured_file_port.h"

namespace korvel::platform::win::sim {

enum class FileOp { createNew, openForAppend, write, flush, close, remove, moveReplace };
enum class SecuredOp { createFolder, removeFolder, createNew, write, flush, deleteFile, moveReplace, openObject,
                       tagInformation, setSecurity, openToken, lookupPrivilege, adjustPrivilege };

// What an open asks to do with the file.
enum class FileAccess { read, write };

class SimFileSystem {
 public:
  SimFileSystem() = default;
  explicit SimFileSystem(SimHost&) {}

  void addFolder(const std::string& folder);
  void denyWrites(const std::string& folder);
  void putFile(const std::string& path, std::vector<std::uint8_t> bytes);
  std::optional<std::vector<std::uint8_t>> read(const std::string& path) const;
  bool exists(const std::string& path) const;
  // Files directly in `folder`, as stored.
  std::vector<std::string> filesIn(const std::string& folder) const;
  // The next `count` calls of `op` fail with `error`.
  void failNext(FileOp op, FileError error, int count = 1);
  // write() hands over at most this many bytes per call (0: all).
  void setWriteChunk(std::size_t bytes);
  void setWritableByNonAdministrators(const std::string& folder, bool writable);
  // What an open of `path` by another process would get from the share modes of the opens
  // the port holds: none, or sharingViolation. Ownership and folders are not judged here.
  FileError openByOther(const std::string& path, FileAccess access) const;

  // The port's operations (handles are names of open files).
  FileError create(const std::string& path);
  FileError openAppend(const std::string& path, FileShare share);
  FileError closeAppend(const std::string& path);
  WriteResult write(const std::string& path, std::span<const std::uint8_t> bytes);
  FileError flush(const std::string& path);
  FileError close(const std::string& path);
  FileError remove(const std::string& path);
  FileError moveReplace(const std::string& from, const std::string& to);
  bool isWritableByNonAdministrators(const std::string& folder) const;

  // Secured storage: set-up and inspection.
  void addJunction(const std::string& folder);
  bool folderExists(const std::string& folder) const;
  std::optional<SecurityDescriptor> securityOf(const std::string& path) const;
  std::optional<FileAttributes> attributesOf(const std::string& path) const;
  // The next `count` calls of `op` fail with the Win32 code `error`.
  void failSecured(SecuredOp op, std::uint32_t error, int count = 1);
  // Whether the process token holds the restore and take-ownership privileges (an
  // administrator's does; the default).
  void setPrivilegesHeld(bool held);
  std::set<std::string> enabledPrivileges() const;
  // Owner changes of `path` seem to succeed but leave the owner as it was.
  void refuseOwner(const std::string& path);

  // The secured port's operations (Win32 codes; handles are names of open objects).
  AttributesResult securedAttributes(const std::string& path);
  std::uint32_t securedCreateFolder(const std::string& path, const SecurityDescriptor& security);
  std::uint32_t securedRemoveFolder(const std::string& path);
  std::uint32_t securedCreateNew(const std::string& path, const SecurityDescriptor& security,
                                 SecuredCreateOptions options);
  SecuredWriteResult securedWrite(const std::string& path, std::span<const std::uint8_t> bytes);
  std::uint32_t securedFlush(const std::string& path);
  std::uint32_t securedClose(const std::string& path);
  std::uint32_t securedDelete(const std::string& path);
  std::uint32_t securedMove(const std::string& from, const std::string& to);
  std::uint32_t securedOpen(const std::string& path);
  AttributesResult securedTag(const std::string& path);
  std::uint32_t securedSetSecurity(const std::string& path, const std::string& owner, const std::string& group,
                                   const Dacl& dacl);
  OwnerResult securedOwner(const std::string& path);
  PrivilegeResult::Stage enablePrivilege(const std::string& name, std::uint32_t& error, bool& wasEnabled);
  void restorePrivilege(const std::string& name, bool wasEnabled);

 private:
  static std::string keyOf(const std::string& path);
  std::optional<FileError> injected(FileOp op);
  std::optional<std::uint32_t> injectedSecured(SecuredOp op);
  // Path-not-found when the folder of `path` is missing, else file-not-found (lock held).
  std::uint32_t notFoundCode(const std::string& path) const;

  mutable std::mutex _mutex;
  std::set<std::string> _folders;
  std::set<std::string> _readOnlyFolders;
  std::set<std::string> _openToEveryone;
  std::map<std::string, std::pair<std::string, std::vector<std::uint8_t>>> _files;  // key -> (path, bytes)
  std::set<std::string> _open;
  // Opens for appending: the share mode they all grant and how many there are.
  std::map<std::string, std::pair<FileShare, int>> _appending;
  std::map<FileOp, std::pair<FileError, int>> _failures;
  std::size_t _writeChunk = 0;
  std::set<std::string> _junctions;
  std::map<std::string, SecurityDescriptor> _security;  // key -> descriptor
  std::map<std::string, FileAttributes> _attributes;    // key -> attributes of files
  std::map<SecuredOp, std::pair<std::uint32_t, int>> _securedFailures;
  bool _privilegesHeld = true;
  std::set<std::string> _enabledPrivileges;
  std::set<std::string> _ownerRefused;
};

}  // namespace korvel::platform::win::sim

#pragma once

// The file operations of protected storage, answering Win32 result codes (0 for success):
// folders and files created with a security descriptor, attributes with the reparse-point
// flag, objects opened without following a reparse point so their owner, group and DACL can
// be set and read back, and the token privileges that setting an owner needs.
//
//   auto files = makeSimSecuredFilePort(host);
//   files->createFolder(folder, *parseSddl("D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"));
//   auto restore = files->enablePrivilege("SeRestorePrivilege");   // until `restore` ends
//   auto object = files->openObject(folder);                     // the junction itself, if one
//   object.object->tagInformation().attributes.reparsePoint
//   object.object->setSecurity(sd.owner, sd.group, *sd.dacl);   // the DACL marked protected
//
// Paths are Windows path texts in the sim and native paths on Linux. On Linux a symbolic
// link is the reparse point, a DACL becomes mode bits (entries only for the local system
// account and the administrators give the owner alone access: 0700 for folders, 0600 for
// files), the local system account is root, and the privileges are held only by root.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/win/files/security_descriptor.h"

namespace korvel::platform::win {

namespace sim {
class SimHost;
}

struct FileAttributes {
  bool directory = false;
  bool reparsePoint = false;
  bool hidden = false;
  bool notContentIndexed = false;
};

struct AttributesResult {
  std::uint32_t error = 0;  // file-not-found or path-not-found when nothing is there
  FileAttributes attributes;
};

struct SecuredWriteResult {
  std::uint32_t error = 0;
  std::size_t written = 0;
};

// A file created by createNew, open for writing and deleting, shared for reading only.
// close() is idempotent; the destructor closes.
class SecuredFile {
 public:
  virtual ~SecuredFile() = default;
  // Writes some of `bytes` (possibly fewer) and says how many.
  virtual SecuredWriteResult write(std::span<const std::uint8_t> bytes) = 0;
  virtual std::uint32_t flush() = 0;
  virtual std::uint32_t close() = 0;
};

struct SecuredCreateOptions {
  bool hidden = true;
  bool notContentIndexed = true;
};

struct SecuredCreateResult {
  std::uint32_t error = 0;
  std::unique_ptr<SecuredFile> file;
};

struct OwnerResult {
  std::uint32_t error = 0;
  std::string owner;  // SID text
};

// A file or folder opened to change its owner and DACL, without following a reparse point.
class SecuredObject {
 public:
  virtual ~SecuredObject() = default;
  virtual AttributesResult tagInformation() = 0;
  // Sets owner, group and DACL at once; the DACL is marked protected.
  virtual std::uint32_t setSecurity(const std::string& owner, const std::string& group, const Dacl& dacl) = 0;
  virtual OwnerResult owner() = 0;
};

struct SecuredObjectResult {
  std::uint32_t error = 0;
  std::unique_ptr<SecuredObject> object;
};

// An enabled privilege: when it ends, the privilege returns to its earlier state.
class PrivilegeGrant {
 public:
  virtual ~PrivilegeGrant() = default;
};

struct PrivilegeResult {
  enum class Stage { none, openToken, lookup, adjust };
  Stage failedAt = Stage::none;
  std::uint32_t error = 0;
  std::unique_ptr<PrivilegeGrant> grant;  // set on success
};

class SecuredFilePort {
 public:
  virtual ~SecuredFilePort() = default;

  virtual AttributesResult attributes(const std::string& path) = 0;
  // Creates one folder (its parent must exist) with `security`; already-exists when any
  // entry has the name.
  virtual std::uint32_t createFolder(const std::string& path, const SecurityDescriptor& security) = 0;
  // Removes a folder only when it is empty.
  virtual std::uint32_t removeFolder(const std::string& path) = 0;
  // Creates a file only if the name is free (file-exists otherwise), with `security`.
  virtual SecuredCreateResult createNew(const std::string& path, const SecurityDescriptor& security,
                                        SecuredCreateOptions options) = 0;
  virtual std::uint32_t deleteFile(const std::string& path) = 0;
  // Moves `from` onto `to`, replacing it, and returns once the move is on disk.
  virtual std::uint32_t moveReplace(const std::string& from, const std::string& to) = 0;
  virtual SecuredObjectResult openObject(const std::string& path) = 0;
  virtual PrivilegeResult enablePrivilege(const std::string& name) = 0;
};

// Over the host's SimFileSystem facet (sim_file_system.h).
std::unique_ptr<SecuredFilePort> makeSimSecuredFilePort(sim::SimHost& host);
std::unique_ptr<SecuredFilePort> makeLinuxSecuredFilePort();

}  // namespace korvel::platform::win

#pragma once

// LinuxFilePort: the file operations on the real file system, through the toolkit's durable
// replace steps (lib/files/durable_replace.h), so that "create only if new",
// "flushed to disk" and "moved in one step" mean exactly that.

#include "platform/win/files/file_port.h"

namespace korvel::platform::win {

class LinuxFilePort final : public FilePort {
 public:
  CreateResult createNew(const std::string& path) override;
  CreateResult openForAppend(const std::string& path, FileShare share) override;
  FileError remove(const std::string& path) override;
  ReadResult readUpTo(const std::string& path, std::size_t maxBytes) override;
  FileError moveReplace(const std::string& from, const std::string& to) override;
  bool isWritableByNonAdministrators(const std::string& folder) override;
};

}  // namespace korvel::platform::win

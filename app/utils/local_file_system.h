#pragma once

#include "app/utils/file_system.h"

namespace korvel::app {

// The machine's file system. Each operation runs at once on the calling thread (the files
// of the app are small) and answers a completed future. Writes go through the toolkit's
// durable replace and its steps (lib/files/durable_replace.h).
class LocalFileSystem final : public FileSystem {
 public:
  toolkit::async::Future<FileStatus> status(std::string path) override;
  toolkit::async::Future<std::string> readAll(std::string path) override;
  toolkit::async::Future<void> writeAndFlush(std::string path, std::string bytes, FileMode mode) override;
  toolkit::async::Future<void> rename(std::string from, std::string to) override;
  toolkit::async::Future<void> replace(std::string target, std::string bytes, std::string temporary,
                                       FileMode mode) override;
  toolkit::async::Future<void> remove(std::string path) override;
  toolkit::async::Future<void> narrowMode(std::string path, FileMode mode) override;
  toolkit::async::Future<void> createDirectories(std::string path) override;
  toolkit::async::Future<std::vector<DirectoryEntry>> list(std::string folder) override;
  toolkit::async::Future<std::string> canonical(std::string path) override;
};

}  // namespace korvel::app

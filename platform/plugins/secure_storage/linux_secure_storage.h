#pragma once

// LinuxSecureStorage: the Linux stand-in for the platform's secure storage. It is NOT an
// OS keyring: the items are kept in clear in one JSON object file that only the user can
// read (mode 0600) in a folder only the user can enter (0700). It protects against other
// local users, not against the user's own processes or someone with the disk.
//
//   LinuxSecureStorage storage(executor, {.folder = defaultSecureStorageFolder()});
//
// Every change rewrites the whole file through the toolkit's durable replace: a temporary
// file next to it, made 0600 from its first byte, is written, flushed to disk and renamed
// over the file, then the folder is flushed, so a crash leaves either the old or the new
// content, never a mix. The file is read anew for each
// call, so it always answers what is on disk. A file that does not parse fails reads and
// writes alike (a write never replaces values it could not read); deleting the file
// recovers.

#include <filesystem>
#include <map>
#include <string>

#include "platform/plugins/secure_storage/secure_storage.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::plugins {

struct LinuxSecureStorageSettings {
  // Made (0700) when missing; an existing folder is narrowed to 0700.
  std::filesystem::path folder;
  std::string fileName = "secure_storage.json";
};

// $XDG_DATA_HOME/korvelvpn, else $HOME/.local/share/korvelvpn; empty when neither is set.
std::filesystem::path defaultSecureStorageFolder();

class LinuxSecureStorage final : public SecureStorage {
 public:
  LinuxSecureStorage(toolkit::async::Executor& executor, LinuxSecureStorageSettings settings);

  toolkit::async::Future<std::optional<std::string>> read(std::string key) override;
  toolkit::async::Future<void> write(std::string key, std::string value) override;
  toolkit::async::Future<void> deleteKey(std::string key) override;
  toolkit::async::Future<bool> containsKey(std::string key) override;
  toolkit::async::Future<std::map<std::string, std::string>> readAll() override;

  std::filesystem::path filePath() const { return _settings.folder / _settings.fileName; }

 private:
  // The items on disk (empty when there is no file); throws SecureStorageException.
  std::map<std::string, std::string> load() const;
  // Replaces the file's content atomically.
  void store(const std::map<std::string, std::string>& items) const;
  void ensureFolder() const;

  toolkit::async::Executor& _executor;
  LinuxSecureStorageSettings _settings;
};

}  // namespace korvel::plugins

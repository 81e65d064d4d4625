#pragma once

// A journal folder of the test's own below the system's temporary folder, removed again at
// the end, with helpers to lay out and read back a queue's files byte for byte.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "lib/crypto/uuid.h"

namespace korvel::app::testing {

class JournalFolder {
 public:
  JournalFolder()
      : support(std::filesystem::temp_directory_path() / ("korvel-journal-" + crypto::uuidV4())),
        folder(support / "diagnostic-events-v1") {}
  ~JournalFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(support, ignored);
  }
  JournalFolder(const JournalFolder&) = delete;
  JournalFolder& operator=(const JournalFolder&) = delete;

  std::filesystem::path file(const std::string& name) const { return folder / name; }
  void write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(folder);
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }
  std::filesystem::perms mode(const std::string& name) const {
    return std::filesystem::status(file(name)).permissions() & std::filesystem::perms::mask;
  }

  const std::filesystem::path support;
  const std::filesystem::path folder;
};

}  // namespace korvel::app::testing

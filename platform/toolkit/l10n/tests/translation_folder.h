#pragma once

// A temporary asset folder of translation files for one test; removed when it goes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace korvel::toolkit::l10n::testing {

class TranslationFolder {
 public:
  TranslationFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-l10n-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    _path = pattern;
  }
  ~TranslationFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
  }
  TranslationFolder(const TranslationFolder&) = delete;
  TranslationFolder& operator=(const TranslationFolder&) = delete;

  // Writes "<name>.json" with `text` as it is (malformed text included).
  void write(std::string_view name, std::string_view text) const {
    std::ofstream out(_path / (std::string(name) + ".json"), std::ios::binary);
    out << text;
  }

  const std::filesystem::path& path() const { return _path; }

 private:
  std::filesystem::path _path;
};

}  // namespace korvel::toolkit::l10n::testing

#include "app/services/startup/support_folder.h"

#include "app/utils/file_system.h"

namespace korvel::app {

namespace {

constexpr std::size_t kMaxNameCharacters = 255;

bool isTrailingJunk(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '.'; }

}  // namespace

std::string supportFolderName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    switch (c) {
      case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*':
        out.push_back('_');
        break;
      default:
        out.push_back(c);
    }
  }
  while (!out.empty() && isTrailingJunk(out.back())) out.pop_back();
  // Cut by characters, never inside a UTF-8 sequence.
  std::size_t characters = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if ((static_cast<unsigned char>(out[i]) & 0xC0) == 0x80) continue;
    if (++characters > kMaxNameCharacters) {
      out.resize(i);
      break;
    }
  }
  return out;
}

std::string applicationSupportPath(std::string_view roamingFolder, std::string_view company, std::string_view product,
                                   std::string_view programStem) {
  std::string path(roamingFolder);
  const std::string companyName = supportFolderName(company);
  if (!companyName.empty()) path = joinPath(path, companyName);
  const std::string productName = supportFolderName(product);
  return joinPath(path, productName.empty() ? supportFolderName(programStem) : productName);
}

}  // namespace korvel::app

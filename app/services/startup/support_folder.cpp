#include "app/services/startup/support_folder.h"

#include "app/utils/file_system.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"

namespace korvel::app {

namespace {

constexpr std::size_t kMaxNameCharacters = 255;

bool isTrailingJunk(char c) { return text::isAsciiSpace(c) || c == '.'; }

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
  out.resize(text::firstCodePoints(out, kMaxNameCharacters).size());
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

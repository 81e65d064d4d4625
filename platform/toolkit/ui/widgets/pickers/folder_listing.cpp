#include "platform/toolkit/ui/widgets/pickers/folder_listing.h"

#include <algorithm>

#include "lib/text/ascii_case.h"

namespace korvel::toolkit::ui {

FolderListing listFolder(const std::filesystem::path& folder, std::size_t maxEntries) {
  FolderListing listing;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied, error);
  if (error) return listing;
  listing.readable = true;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    if (listing.entries.size() == maxEntries) {
      listing.truncated = true;
      break;
    }
    // A link to a folder is entered as a folder; a broken link is listed as a file.
    std::error_code kind;
    listing.entries.push_back({std::move(name), it->is_directory(kind)});
  }
  std::sort(listing.entries.begin(), listing.entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
    if (a.folder != b.folder) return a.folder;
    const std::string la = text::asciiLower(a.name);
    const std::string lb = text::asciiLower(b.name);
    return la != lb ? la < lb : a.name < b.name;
  });
  return listing;
}

}  // namespace korvel::toolkit::ui

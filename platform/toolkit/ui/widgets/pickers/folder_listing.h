#pragma once

// FolderListing: what a file dialog shows of one folder of the local file system: its
// subfolders, then its files, each group in name order (letters compared without case), with
// the names that start with a dot left out as the desktop hides them.
//
//   FolderListing listing = listFolder("/home/alice");
//   for (const FolderEntry& e : listing.entries) row(e.name, e.folder);
//   if (!listing.readable) showNothing();
//
// A folder holds any number of entries: at most `maxEntries` are taken (`truncated` says
// some were left out), so a huge folder cannot stall the UI thread that lists it.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace korvel::toolkit::ui {

inline constexpr std::size_t kFolderListingMaxEntries = 4000;

struct FolderEntry {
  std::string name;
  bool folder = false;

  friend bool operator==(const FolderEntry&, const FolderEntry&) = default;
};

struct FolderListing {
  std::vector<FolderEntry> entries;
  // False when the folder could not be opened (gone, no permission).
  bool readable = false;
  bool truncated = false;
};

FolderListing listFolder(const std::filesystem::path& folder, std::size_t maxEntries = kFolderListingMaxEntries);

}  // namespace korvel::toolkit::ui

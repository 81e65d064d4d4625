#pragma once

// Include cycles between folders of a source tree. Every folder is a node (a folder's
// tests/ is a folder of its own); a file's `#include "..."` of a file in another folder is
// an edge from its folder to that one. A cycle means two folders that each need the other,
// which the layout forbids:
//
//   for (const FolderCycle& c : findFolderCycles(root)) std::cerr << describe(c);
//
// An include is looked up as the compiler does: beside the including file first, then from
// the root (the project's include directory). Includes that name no file of the tree
// (system and package headers, generated files) are left out. Hidden folders and build
// trees (folders holding a CMakeCache.txt) are not scanned.

#include <filesystem>
#include <string>
#include <vector>

namespace korvel::testing {

// One include that crosses from one folder to another; paths relative to the root.
struct FolderInclude {
  std::string file;
  std::string included;
};

struct FolderCycle {
  // Every folder caught in this tangle of folders, sorted.
  std::vector<std::string> group;
  // One shortest way round it: path[i] includes path[i + 1] and the last includes the first.
  std::vector<std::string> path;
  // links[i] is an include that makes path[i] include the next folder on the path.
  std::vector<FolderInclude> links;
};

// The C++ sources (.h, .hpp, .cpp, .cc, .cxx, .ipp) below `root`; one cycle per tangle,
// sorted by their first folder.
std::vector<FolderCycle> findFolderCycles(const std::filesystem::path& root);

// "a -> b -> a" with one include line per step.
std::string describe(const FolderCycle& cycle);

}  // namespace korvel::testing

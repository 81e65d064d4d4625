#pragma once

// Include cycles between folders of a source tree, and includes against a layer order. Every folder is a node (a folder's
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
//
// A layer order ranks folders bottom up; a product file may include only its own rank and
// those before it:
//
//   for (const LayerBreak& b : findLayerBreaks(root, order)) std::cerr << describe(b);
//
// Files below a `tests`, `testing` or `bench` folder are test support and benchmarks, not
// product code: they may include anything.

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

// One include of a product file that reaches a later layer; paths relative to the root.
struct LayerBreak {
  std::string file;
  std::string included;
  std::string fromLayer;
  std::string toLayer;
};

// Ranks of folders, first = bottom; folders of one rank may include each other.
using LayerOrder = std::vector<std::vector<std::string>>;

// Every include (each line, not one per folder pair) by a product file below one of the
// order's folders of a file of a later rank; sorted by file, then line. A path belongs to the
// longest order folder it lies in.
std::vector<LayerBreak> findLayerBreaks(const std::filesystem::path& root, const LayerOrder& order);

// Folders directly below `area` (e.g. "app") that hold product sources and are in no rank of
// the order, sorted.
std::vector<std::string> foldersOutsideLayers(const std::filesystem::path& root, const std::string& area,
                                              const LayerOrder& order);

// "app/services/x.cpp -> app/features/y.h (services -> features)\n"
std::string describe(const LayerBreak& layerBreak);

}  // namespace korvel::testing

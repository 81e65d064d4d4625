// The repository's own folders: none includes a folder that includes it back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/support/layout/include_graph.h"
#include "testing/support/source_root.h"

namespace korvel::testing {
namespace {

// Tangles still being untied, by the folder they all sit under. An entry goes as soon as
// its tangle is gone: the test fails while an entry names a tangle that no longer exists.
// lib/netstack: the protocol folders and stack/ include each other (stack/ holds the
// vocabulary types the protocols share).
const std::vector<std::string> kTanglesBeingUntied = {"lib/netstack/"};

bool under(const FolderCycle& cycle, const std::string& prefix) {
  for (const std::string& folder : cycle.group) {
    if (!(folder + "/").starts_with(prefix)) return false;
  }
  return true;
}

TEST(SourceTreeLayoutTest, NoFolderIncludesAFolderThatIncludesItBack) {
  const std::vector<FolderCycle> cycles = findFolderCycles(sourceRoot());
  std::vector<bool> entrySeen(kTanglesBeingUntied.size(), false);
  for (const FolderCycle& cycle : cycles) {
    bool known = false;
    for (std::size_t i = 0; i < kTanglesBeingUntied.size(); ++i) {
      if (under(cycle, kTanglesBeingUntied[i])) entrySeen[i] = known = true;
    }
    if (!known) ADD_FAILURE() << describe(cycle);
  }
  for (std::size_t i = 0; i < kTanglesBeingUntied.size(); ++i) {
    EXPECT_TRUE(entrySeen[i]) << kTanglesBeingUntied[i]
                              << " has no include cycle any more: remove it from kTanglesBeingUntied";
  }
}

}  // namespace
}  // namespace korvel::testing

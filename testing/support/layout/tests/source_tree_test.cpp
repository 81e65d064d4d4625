// The repository's own folders: none includes a folder that includes it back.

#include <gtest/gtest.h>

#include "testing/support/layout/include_graph.h"
#include "testing/support/source_root.h"

namespace korvel::testing {
namespace {

TEST(SourceTreeLayoutTest, NoFolderIncludesAFolderThatIncludesItBack) {
  for (const FolderCycle& cycle : findFolderCycles(sourceRoot())) ADD_FAILURE() << describe(cycle);
}

}  // namespace
}  // namespace korvel::testing

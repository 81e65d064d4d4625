// The repository's own folders: none includes a folder that includes it back, and the app's
// layers include only the layers before them.

#include <gtest/gtest.h>

#include "testing/support/layout/include_graph.h"
#include "testing/support/source_root.h"

namespace korvel::testing {
namespace {

TEST(SourceTreeLayoutTest, NoFolderIncludesAFolderThatIncludesItBack) {
  for (const FolderCycle& cycle : findFolderCycles(sourceRoot())) ADD_FAILURE() << describe(cycle);
}

// The app's layers, bottom up: models, utils and localization rank together.
const LayerOrder kAppLayers = {{"app/models", "app/utils", "app/localization"},
                               {"app/services"},
                               {"app/widgets"},
                               {"app/features"},
                               {"app/pages"},
                               {"app/main"}};

// Each product file includes only its own layer and the ones before it; tests may include
// anything.
TEST(SourceTreeLayoutTest, AppLayersIncludeOnlyTheLayersBeforeThem) {
  for (const LayerBreak& layerBreak : findLayerBreaks(sourceRoot(), kAppLayers)) ADD_FAILURE() << describe(layerBreak);
}

// A new top folder of the app gets its place in the order.
TEST(SourceTreeLayoutTest, EveryAppFolderIsALayer) {
  for (const std::string& folder : foldersOutsideLayers(sourceRoot(), "app", kAppLayers)) {
    ADD_FAILURE() << folder << ": in no layer";
  }
}

}  // namespace
}  // namespace korvel::testing

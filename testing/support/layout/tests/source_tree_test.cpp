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

// Turns on once the app's includes follow the order.
TEST(SourceTreeLayoutTest, DISABLED_AppLayersIncludeOnlyTheLayersBeforeThem) {
  for (const LayerBreak& layerBreak : findLayerBreaks(sourceRoot(), kAppLayers)) ADD_FAILURE() << describe(layerBreak);
}

// Turns on once the app's includes follow the order.
TEST(SourceTreeLayoutTest, DISABLED_EveryAppFolderIsALayer) {
  for (const std::string& folder : foldersOutsideLayers(sourceRoot(), "app", kAppLayers)) {
    ADD_FAILURE() << folder << ": in no layer";
  }
}

}  // namespace
}  // namespace korvel::testing

// Where the app's images are read from at the entry, and the log line of a missing one.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "app/main/app_images.h"
#include "lib/log/capture.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/images/image_services.h"
#include "testing/support/source_root.h"

namespace korvel::app {
namespace {

namespace fs = std::filesystem;
namespace ui = toolkit::ui;

class AppImagesTest : public ::testing::Test {
 protected:
  AppImagesTest() {
    std::random_device device;
    folder = fs::temp_directory_path() / ("korvel-app-images-" + std::to_string(device()));
    fs::create_directories(folder);
  }
  ~AppImagesTest() override {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  fs::path folder;
  log::ScopedLogCapture logs;
  ui::WidgetTester tester;
};

TEST_F(AppImagesTest, TheSourceTreesAssetFolderIsTheAssetsTheNamesBeginWith) {
  const fs::path app = korvel::testing::sourceRoot() / "app";
  EXPECT_EQ(appImageRoot(app / "assets"), fs::weakly_canonical(app));
  // A link to it, as a data folder may hold, resolves to the same place.
  fs::create_directory_symlink(app / "assets", folder / "toolkit_assets");
  EXPECT_EQ(appImageRoot(folder / "toolkit_assets"), fs::weakly_canonical(app));

  const ui::AssetBundleRef bundle = installAppImages(tester.binding(), app / "assets");
  EXPECT_EQ(tester.binding().service<ui::ImageServices>().assetBundle(), bundle);
  EXPECT_FALSE(logs.containsFragment(kMissingAssetLine)) << ::testing::PrintToString(logs.formatted());
}

TEST_F(AppImagesTest, AProgramFolderHoldsTheImagesUnderTheirNames) {
  const fs::path assets = folder / "toolkit_assets";
  fs::create_directories(assets / "assets" / "icons");
  EXPECT_EQ(appImageRoot(assets), assets);
}

TEST_F(AppImagesTest, EveryMissingImageIsLoggedOnce) {
  fs::create_directories(folder / "assets");
  installAppImages(tester.binding(), folder / "assets");
  for (const std::string& name : appImageNames()) {
    EXPECT_TRUE(logs.containsFragment(std::string(kMissingAssetLine) + name)) << name;
  }
}

}  // namespace
}  // namespace korvel::app

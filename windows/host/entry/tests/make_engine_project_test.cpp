#include "windows/host/entry/make_engine_project.h"

#include <gtest/gtest.h>

namespace korvel::runner {
namespace {

TEST(MakeEngineProjectTest, JoinsTheDataFolderWithTheThreeNames) {
  const auto project = MakeEngineProject("/opt/korvel/data");
  EXPECT_EQ(project.assetsPath, std::filesystem::path("/opt/korvel/data/toolkit_assets"));
  EXPECT_EQ(project.icuDataPath, std::filesystem::path("/opt/korvel/data/icudtl.dat"));
  EXPECT_EQ(project.appLibraryPath, std::filesystem::path("/opt/korvel/data/libapp.so"));
  EXPECT_TRUE(project.entrypoint.empty());
  EXPECT_TRUE(project.entrypointArguments.empty());
}

TEST(MakeEngineProjectTest, TheDataFolderIsBesideTheProgramUnlessTheEnvironmentNamesOne) {
  EXPECT_EQ(DataFolder("/opt/korvel", nullptr), std::filesystem::path("/opt/korvel/data"));
  EXPECT_EQ(DataFolder("/opt/korvel", ""), std::filesystem::path("/opt/korvel/data"));
  EXPECT_EQ(DataFolder("/opt/korvel", "/tmp/fake-data"), std::filesystem::path("/tmp/fake-data"));
}

}  // namespace
}  // namespace korvel::runner

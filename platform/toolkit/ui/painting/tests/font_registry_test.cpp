#include "platform/toolkit/ui/painting/font_registry.h"

#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/painting/text/text_painter.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>

#include <algorithm>
#include <filesystem>

namespace korvel::toolkit::ui {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(FontRegistry, LoadsRalewayAndTheIconFont) {
  KORVEL_REQUIRE_RALEWAY();
  const auto registry = text_testing::testFontRegistry();
  EXPECT_TRUE(contains(registry->loadedFamilies(), "Raleway"));
  EXPECT_TRUE(registry->hasFamily("Raleway"));

  QFont font;
  font.setFamilies(registry->familyChain("Raleway", {}));
  font.setWeight(QFont::Bold);
  EXPECT_EQ(QFontInfo(font).family(), "Raleway");
  EXPECT_EQ(QFontInfo(font).weight(), QFont::Bold);

  const bool haveIcons = std::filesystem::exists(FontRegistry::defaultIconFontPath());
  KORVEL_REQUIRE_FONT(haveIcons, FontRegistry::defaultIconFontPath().string());
  EXPECT_TRUE(registry->errors().empty()) << registry->errors().front().path;
  EXPECT_EQ(registry->iconFamily(), "Material Icons");
  EXPECT_TRUE(contains(registry->loadedFamilies(), "Material Icons"));
  // An icon is a code point of the icon family: the verified-user shield.
  TextPainter icon(TextSpan{.text = "\ue8e8", .style = TextStyle{.fontFamily = registry->iconFamily(), .fontSize = 24}});
  icon.setFontRegistry(registry);
  icon.layout();
  const auto runs = icon.glyphRuns();
  ASSERT_EQ(runs.size(), 1);
  EXPECT_EQ(runs[0].rawFont().familyName(), "Material Icons");
  EXPECT_FALSE(runs[0].glyphIndexes().contains(0));
  EXPECT_NEAR(icon.width(), 24, 1);
}

TEST(FontRegistry, ReportsWhatItCouldNotLoad) {
  text_testing::ensureGuiApplication();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "korvel_font_registry_test";
  std::filesystem::create_directories(dir);
  const std::filesystem::path bogus = dir / "broken.ttf";
  {
    std::FILE* f = std::fopen(bogus.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a font", f);
    std::fclose(f);
  }
  FontRegistryConfig config;
  config.fontPaths = {dir, dir / "missing.ttf"};
  config.iconFontPath = dir / "no-icons.ttf";
  const FontRegistry registry(config);
  EXPECT_TRUE(registry.loadedFamilies().empty());
  EXPECT_TRUE(registry.iconFamily().empty());
  ASSERT_EQ(registry.errors().size(), 3u);
  EXPECT_EQ(registry.errors()[0].path, bogus);
  EXPECT_EQ(registry.errors()[1].reason, "no such file");
  std::filesystem::remove_all(dir);
}

TEST(FontRegistry, LoadingTheSameFilesAgainAddsNothingToQt) {
  KORVEL_REQUIRE_RALEWAY();
  text_testing::testFontRegistry();
  const int before = int(QFontDatabase::families().size());
  const auto faces = QFontDatabase::styles("Raleway").size();
  FontRegistryConfig config;
  config.fontPaths = {text_testing::ralewayDirectory()};
  const FontRegistry again(config);
  EXPECT_TRUE(contains(again.loadedFamilies(), "Raleway"));
  EXPECT_EQ(int(QFontDatabase::families().size()), before);
  EXPECT_EQ(QFontDatabase::styles("Raleway").size(), faces);
}

TEST(FontRegistry, FamilyChainPutsFallbacksAfterTheStylesFamilies) {
  text_testing::ensureGuiApplication();
  FontRegistryConfig config;
  config.defaultFamily = "Raleway";
  config.fallbackFamilies = {"DejaVu Sans", "No Such Family 123"};
  config.aliases = {{"MaterialIcons", "Material Icons"}};
  config.iconFontPath = FontRegistry::defaultIconFontPath();
  const FontRegistry registry(config);

  // Fallbacks that are not installed are dropped.
  KORVEL_REQUIRE_FONT(QFontDatabase::hasFamily("DejaVu Sans"), "DejaVu Sans (fonts-dejavu-core)");
  EXPECT_EQ(registry.fallbackFamilies(), std::vector<std::string>{"DejaVu Sans"});
  EXPECT_EQ(registry.familyChain(std::nullopt, {}), (QStringList{"Raleway", "DejaVu Sans"}));
  EXPECT_EQ(registry.familyChain("MaterialIcons", {"Other", "dejavu sans"}),
            (QStringList{"Material Icons", "Other", "dejavu sans"}));
  EXPECT_EQ(registry.resolveFamily("Raleway"), "Raleway");
}

TEST(FontRegistry, CurrentIsWhatTheOwnerInstalled) {
  text_testing::ensureGuiApplication();
  const auto previous = FontRegistry::current();
  const auto registry = std::make_shared<const FontRegistry>(FontRegistryConfig{});
  FontRegistry::setCurrent(registry);
  EXPECT_EQ(FontRegistry::current(), registry);
  FontRegistry::setCurrent(previous);
  EXPECT_EQ(FontRegistry::current(), previous);
}

TEST(FontRegistry, DefaultFontDirectoryIsUnderTheRepository) {
  if (std::getenv("KORVEL_FONT_DIR") != nullptr) GTEST_SKIP() << "KORVEL_FONT_DIR overrides the default";
  const std::filesystem::path dir = FontRegistry::defaultFontDirectory();
  EXPECT_EQ(dir.filename(), "fonts");
  EXPECT_TRUE(std::filesystem::exists(dir.parent_path().parent_path() / "CMakeLists.txt")) << dir;
}

}  // namespace
}  // namespace korvel::toolkit::ui

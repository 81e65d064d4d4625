#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "platform/win/shell/desktop/icon_file.h"
#include "platform/win/shell/desktop/icon_theme.h"
#include "platform/win/shell/desktop/linux_shell_port.h"
#include "platform/win/shell/desktop/tests/desktop_tree.h"

namespace korvel::platform::win {
namespace {

using testing::DesktopTree;
using testing::desktopEntry;

const std::string kHicolorIndex =
    "[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps,48x48/apps,256x256/apps,scalable/apps\n"
    "[16x16/apps]\nSize=16\nType=Fixed\n[48x48/apps]\nSize=48\nType=Fixed\n"
    "[256x256/apps]\nSize=256\nType=Fixed\n[scalable/apps]\nSize=128\nMinSize=8\nMaxSize=512\nType=Scalable\n";

QImage decoded(const std::optional<std::vector<std::uint8_t>>& png) {
  if (!png) return {};
  return QImage::fromData(png->data(), static_cast<int>(png->size()), "PNG");
}

TEST(IconThemeTest, DirectoryDistances) {
  struct Case {
    IconThemeDirectory directory;
    int size;
    int distance;
  };
  const std::vector<Case> cases = {
      {{"48x48/apps", 48, 48, 48, 2, IconDirectoryType::fixed}, 48, 0},
      {{"48x48/apps", 48, 48, 48, 2, IconDirectoryType::fixed}, 64, 16},
      {{"scalable/apps", 128, 8, 512, 2, IconDirectoryType::scalable}, 600, 88},
      {{"scalable/apps", 128, 8, 512, 2, IconDirectoryType::scalable}, 96, 0},
      {{"32x32/apps", 32, 32, 32, 2, IconDirectoryType::threshold}, 34, 0},
      {{"32x32/apps", 32, 32, 32, 2, IconDirectoryType::threshold}, 40, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(iconDirectoryDistance(c.directory, c.size), c.distance) << c.directory.subfolder << " " << c.size;
  }
}

TEST(IconThemeTest, FindsTheClosestSizeInTheFirstThemeThatHasTheIcon) {
  DesktopTree tree;
  tree.write("sys2/icons/hicolor/index.theme", kHicolorIndex);
  const std::string small = tree.png("sys2/icons/hicolor/16x16/apps/editor.png", 16, 16);
  const std::string medium = tree.png("sys2/icons/hicolor/48x48/apps/editor.png", 48, 48);
  const std::string large = tree.png("sys2/icons/hicolor/256x256/apps/editor.png", 256, 256);
  // The current theme inherits from a theme without an index (read from its folders); only
  // the parent has "viewer".
  tree.write("config/gtk-3.0/settings.ini", "[Settings]\ngtk-icon-theme-name=Fancy\n");
  tree.write("data/icons/Fancy/index.theme", "[Icon Theme]\nInherits=Plain,hicolor\nDirectories=32x32/apps\n"
                                             "[32x32/apps]\nSize=32\nType=Threshold\n");
  const std::string fancy = tree.png("data/icons/Fancy/32x32/apps/mail.png", 32, 32);
  const std::string plain = tree.png("sys1/icons/Plain/24x24/apps/viewer.png", 24, 24);
  const std::string oldStyle = tree.png("sys1/pixmaps/old.png", 20, 20);
  const DesktopSession session = tree.session();

  struct Case {
    const char* icon;
    int size;
    std::optional<std::string> file;
  };
  const std::vector<Case> cases = {
      {"editor", 48, medium},
      {"editor", 20, small},
      {"editor", 96, medium},
      {"editor", 200, large},
      {"editor.png", 48, medium},  // a name written with its extension
      {"mail", 96, fancy},         // the current theme's only size, however far
      {"viewer", 48, plain},       // from the theme it inherits
      {"old", 48, oldStyle},       // the pixmap folders come last
      {"absent", 48, std::nullopt},
      {"../hicolor/48x48/apps/editor", 48, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(findIconFile(session, c.icon, c.size, false), c.file) << c.icon << " " << c.size;
  EXPECT_EQ(findIconFile(session, medium, 16, false), medium);
  EXPECT_EQ(findIconFile(session, tree.path("nothing.png"), 16, false), std::nullopt);
}

TEST(IconThemeTest, ScalableIconsServeEverySizeWhereSvgCanBeDrawn) {
  if (!svgIconsSupported()) GTEST_SKIP() << "this build draws no SVG";
  DesktopTree tree;
  tree.write("sys2/icons/hicolor/index.theme", kHicolorIndex);
  tree.png("sys2/icons/hicolor/48x48/apps/editor.png", 48, 48);
  const std::string vector = tree.svg("sys2/icons/hicolor/scalable/apps/editor.svg");
  EXPECT_EQ(findIconFile(tree.session(), "editor", 96, true), vector);
  EXPECT_NE(findIconFile(tree.session(), "editor", 96, false), vector);
  const QImage drawn = decoded(renderIconFileAsPng(vector, 96));
  ASSERT_FALSE(drawn.isNull());
  EXPECT_EQ(drawn.size(), QSize(96, 96));
  EXPECT_EQ(QColor(drawn.pixel(48, 48)).rgb(), QColor(0xc0, 0x30, 0x30).rgb());
}

TEST(IconFileTest, DrawsAtTheSizeAskedAndRefusesWhatIsTooLarge) {
  DesktopTree tree;
  const QImage scaled = decoded(renderIconFileAsPng(tree.png("wide.png", 64, 32), 96));
  EXPECT_EQ(scaled.size(), QSize(96, 48));
  EXPECT_EQ(decoded(renderIconFileAsPng(tree.png("same.png", 96, 96), 96)).size(), QSize(96, 96));
  EXPECT_EQ(renderIconFileAsPng(tree.write("broken.png", "not an image"), 96), std::nullopt);
  EXPECT_EQ(renderIconFileAsPng(tree.write("big.png", std::string(kIconFileMaxBytes + 1, 'x')), 96), std::nullopt);
  EXPECT_EQ(renderIconFileAsPng(tree.png("huge.png", 5000, 8), 96), std::nullopt);
  EXPECT_EQ(renderIconFileAsPng(tree.path("absent.png"), 96), std::nullopt);
}

TEST(LinuxShellPortTest, ListsTheDesktopAndDrawsIconsByProgramOrKey) {
  DesktopTree tree;
  const std::string editor = tree.program("bin/Editor");
  tree.write("sys2/icons/hicolor/index.theme", kHicolorIndex);
  tree.png("sys2/icons/hicolor/48x48/apps/editor.png", 48, 48, QColor(0, 200, 0));
  tree.write("data/applications/editor.desktop", desktopEntry("Editor", "Editor %F", "Icon=editor\n"));
  auto shell = makeLinuxShellPort(tree.variables());

  // The Windows facilities stay empty.
  EXPECT_EQ(shell->knownFolderPath(KnownFolder::programs), "");
  EXPECT_TRUE(shell->processIds().empty());

  // An icon asked before any listing finds its program all the same.
  const QImage early = decoded(shell->desktopIconPng(editor, 96));
  EXPECT_EQ(early.size(), QSize(96, 96));

  auto listed = shell->desktopApplications();
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].program, editor);
  EXPECT_EQ((*listed)[0].label, "Editor");

  // The program key the app makes of the path ("\" for "/", lower-cased) finds it too.
  std::string key = editor;
  std::replace(key.begin(), key.end(), '/', '\\');
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
  const QImage byKey = decoded(shell->desktopIconPng(key, 48));
  EXPECT_EQ(byKey.size(), QSize(48, 48));
  EXPECT_EQ(QColor(byKey.pixel(24, 24)).green(), 200);

  EXPECT_EQ(shell->desktopIconPng(tree.path("bin/other"), 48), std::nullopt);
}

}  // namespace
}  // namespace korvel::platform::win

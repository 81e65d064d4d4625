/*
 * Runs the simulated shell port and the icon encoder through small fixed cases. The shell tests
 * first fill the host's SimShell facet, then ask a port made from the same host, so the port's
 * answers come from that shared state. The icon test needs no host: it encodes pixels and reads
 * them back with Qt's own PNG decoder.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "platform/win/shell/icon_png.h"
#include "platform/win/shell/sim_shell.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win {
namespace {

TEST(SimShellTest, WalksInListingOrderSkippingDeniedFoldersAndNotFollowingLinks) {
  time::VirtualClock clock;
  sim::SimHost host(clock);
  auto& shell = host.facet<sim::SimShell>();
  shell.addShortcut("C:\\M\\a\\x.lnk", "C:\\x.exe");
  shell.addShortcut("C:\\M\\b\\y.lnk", "C:\\y.exe");
  shell.addFolderLink("C:\\M\\c");
  shell.addFile("C:\\M\\z.txt");
  // The denied folder is still reported itself; only y.lnk inside it goes missing, and the walk
  // still counts as completed.
  shell.denyAccess("C:\\M\\b");
  auto port = makeSimShellPort(host);
  std::vector<std::string> seen;
  EXPECT_EQ(port->walkFolder("C:\\M", [&](const FolderEntry& e) {
    seen.push_back(e.path);
    return true;
  }), WalkEnd::completed);
  EXPECT_EQ(seen, (std::vector<std::string>{"C:\\M\\a", "C:\\M\\a\\x.lnk", "C:\\M\\b", "C:\\M\\c", "C:\\M\\z.txt"}));

  // The failing folder is reported before the walk stops, so x.lnk and everything after it are
  // absent.
  shell.failWalkAt("C:\\M\\a");
  seen.clear();
  EXPECT_EQ(port->walkFolder("C:\\M", [&](const FolderEntry& e) {
    seen.push_back(e.path);
    return true;
  }), WalkEnd::failed);
  EXPECT_EQ(seen, (std::vector<std::string>{"C:\\M\\a"}));
  EXPECT_EQ(port->walkFolder("C:\\Missing", [](const FolderEntry&) { return true; }), WalkEnd::failed);
}

TEST(SimShellTest, ExpandsKnownVariablesCaseInsensitively) {
  time::VirtualClock clock;
  sim::SimHost host(clock);
  host.facet<sim::SimShell>().setEnvironment("ProgramFiles", "C:\\Program Files");
  auto port = makeSimShellPort(host);
  EXPECT_EQ(port->expandEnvironment("%PROGRAMFILES%\\Tool\\tool.exe"), "C:\\Program Files\\Tool\\tool.exe");
  // An unknown name keeps its percent signs, and the scan still expands the known variable after
  // it.
  EXPECT_EQ(port->expandEnvironment("%Unknown%\\%programfiles%\\a"), "%Unknown%\\C:\\Program Files\\a");
  EXPECT_EQ(port->expandEnvironment("100%"), "100%");
}

TEST(IconPngTest, EncodesThePixelsAsOnePngFile) {
  // Pixels are 0xAARRGGBB, row by row: pixel (2, 1) is index 1 * 3 + 2 = 5, the last one.
  IconImage icon{3, 2, {0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFFFFFFFF, 0xFF000000, 0xFF123456}};
  auto png = encodeIconAsPng(icon);
  ASSERT_TRUE(png.has_value());
  ASSERT_GE(png->size(), 8u);
  EXPECT_EQ((*png)[1], 'P');
  QImage decoded = QImage::fromData(png->data(), static_cast<int>(png->size()), "PNG");
  // A failed decode gives a null image of width 0, so the test stops before reading pixels.
  ASSERT_EQ(decoded.width(), 3);
  ASSERT_EQ(decoded.height(), 2);
  EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32).pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32).pixel(2, 1), 0xFF123456u);
  // Four pixels are needed for 2 x 2 and one is given.
  EXPECT_FALSE(encodeIconAsPng(IconImage{2, 2, {1}}).has_value());
  EXPECT_FALSE(encodeIconAsPng(IconImage{}).has_value());
}

}  // namespace
}  // namespace korvel::platform::win

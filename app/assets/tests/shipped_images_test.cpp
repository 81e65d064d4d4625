// Every image the app names (appImageNames, from the widgets' own constants) is shipped
// under app/assets at the size its widget draws it, and no image name in the code is left
// out of that list.

#include <gtest/gtest.h>

#include <QImageReader>
#include <QSize>
#include <QString>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/main/app_images.h"
#include "app/pages/settings/about/about_page.h"
#include "app/widgets/logos/zel_avatar/zel_avatar.h"
#include "app/pages/settings/server_settings/operations/action_button.h"
#include "app/widgets/auth/auth_controls.h"
#include "app/widgets/checkout/page_parts/premium_benefit.h"
#include "app/widgets/home/power_ring.h"
#include "app/widgets/home/sheet/vpn_route_views.h"
#include "app/widgets/home/sheet/vpn_routes_list.h"
#include "app/widgets/home/sheet_frame/vpn_sheet.h"
#include "app/widgets/indicators.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/product_button.h"
#include "app/widgets/text_by_icon_button.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "testing/support/source_root.h"

namespace korvel::app {
namespace {

namespace fs = std::filesystem;

// `exact`: the file is width x height. Otherwise it is drawn to cover a screen or a box of
// up to width x height logical pixels and must have at least that many pixels (twice the
// logical size, so that it is sharp at a pixel ratio of 2), in the same shape.
struct ShippedImage {
  std::string name;
  int width;
  int height;
  bool exact;
};

const std::vector<ShippedImage>& shippedImages() {
  static const std::vector<ShippedImage> images = {
      // Full screen over the splash colour, in a 400 x 720 window.
      {SplashScreen::kGradientAsset, 800, 1440, false},
      // In a square of at most 256.
      {SplashScreen::kLogoAsset, 512, 512, false},
      // Width to height 158 : 211.
      {AppLogo::kAsset, 158, 211, true},
      // The page backgrounds, scaled to the full width of a 400 x 720 window.
      {std::string(backgroundAsset(BgType::simple)), 800, 1440, false},
      {std::string(backgroundAsset(BgType::circle)), 800, 1440, false},
      // The offer row's ticks, 24 by 24.
      {ProductButton::kSelectedTick, 24, 24, true},
      {ProductButton::kTick, 24, 24, true},
      // The reload button's turning image, 22 by 22.
      {ServerListReloadButton::kRefreshAsset, 22, 22, true},
      // The share buttons' leading icon (a TextByIconButton's 22 by 22 icon).
      {"assets/images/buttons/share.png", 22, 22, true},
      // The free location selector's trailing arrow (a TextByIconButton's 22 by 22 icon).
      {"assets/images/buttons/arrow_right.png", 44, 44, false},
      // The purchase page's benefit icons, drawn 18 by 18.
      {kPremiumBenefits[0].second, 36, 36, false},
      {kPremiumBenefits[1].second, 36, 36, false},
      {kPremiumBenefits[2].second, 36, 36, false},
      // The power ring's layers, at most 260 across; its centre mark fills the middle 0.34 of
      // the ring, about 88.
      {PowerRing::kFaceAsset, 520, 520, false},
      {PowerRing::kBusyBorderAsset, 520, 520, false},
      {PowerRing::kIdleBorderAsset, 520, 520, false},
      {PowerRing::kOnBorderAsset, 520, 520, false},
      {PowerRing::kMarkOffAsset, 176, 176, false},
      {PowerRing::kMarkOnAsset, 176, 176, false},
      // The services sheet's settings and add images, 22 by 22.
      {VpnRouteTile::kSettingsAsset, 44, 44, false},
      {VpnRoutesList::kAddAsset, 44, 44, false},
      // The sheet's drag grip, 1024 x 96, drawn at 0.4 of the sheet's width.
      {VpnSheet::kGripAsset, 1024, 96, true},
      // The Google button's logo, 20 by 20.
      {ContinueWithGoogleButton::kLogoAsset, 40, 40, false},
      // The server settings page's action icons (a TextByIconButton's 22 by 22 icon).
      {kLocationAsset, 22, 22, false},
      {kConnectivityAsset, 22, 22, false},
      {kOffAsset, 22, 22, false},
      {kRestartAsset, 22, 22, false},
      {kDownloadAsset, 22, 22, false},
      // The about page: the document image (a TextByIconButton's 22 by 22 icon), the contact
      // buttons (32 by 32) and the profile buttons (28 by 28; the Telegram image serves both).
      {AboutPage::kDocAsset, 44, 44, false},
      {AboutPage::kTelegramAsset, 64, 64, false},
      {AboutPage::kMailAsset, 64, 64, false},
      {AboutPage::kInstagramAsset, 56, 56, false},
      {AboutPage::kFacebookAsset, 56, 56, false},
      {AboutPage::kXAsset, 56, 56, false},
      {AboutPage::kLinkedInAsset, 56, 56, false},
      {ZelAvatar::kStillAsset, 256, 256, true},
  };
  return images;
}

fs::path appFolder() { return korvel::testing::sourceRoot() / "app"; }

TEST(ShippedImages, EachIsThereAtItsSize) {
  toolkit::ui::text_testing::ensureGuiApplication();
  for (const ShippedImage& image : shippedImages()) {
    SCOPED_TRACE(image.name);
    const fs::path file = appFolder() / image.name;
    ASSERT_TRUE(fs::is_regular_file(file)) << "missing: " << file;
    QImageReader reader(QString::fromStdString(file.string()));
    const QSize size = reader.size();
    ASSERT_TRUE(size.isValid()) << "unreadable: " << reader.errorString().toStdString();
    if (image.exact) {
      EXPECT_EQ(size, QSize(image.width, image.height));
    } else {
      EXPECT_GE(size.width(), image.width);
      EXPECT_GE(size.height(), image.height);
      // The same shape, to a pixel.
      EXPECT_EQ(static_cast<long>(size.width()) * image.height / image.width, size.height());
    }
  }
}

TEST(ShippedImages, TheSizesCoverEveryImageTheAppNames) {
  std::set<std::string> sized;
  for (const ShippedImage& image : shippedImages()) sized.insert(image.name);
  const std::set<std::string> named(appImageNames().begin(), appImageNames().end());
  EXPECT_EQ(sized, named);
}

// Every "assets/...png" or "assets/...jpg" that the app's sources (not its tests) name is
// among appImageNames, so that a new image name cannot ship without its file.
TEST(ShippedImages, TheListHoldsEveryNameInTheCode) {
  const std::set<std::string> known(appImageNames().begin(), appImageNames().end());
  const std::regex literal(R"re("(assets/[^"\s]+\.(png|jpg))")re");
  std::set<std::string> named;
  for (const auto& entry : fs::recursive_directory_iterator(appFolder())) {
    const fs::path& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp")) continue;
    const std::string relative = fs::relative(path, appFolder()).generic_string();
    if (relative.find("/tests/") != std::string::npos) continue;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    for (std::sregex_iterator it(source.begin(), source.end(), literal), end; it != end; ++it) {
      named.insert((*it)[1].str());
    }
  }
  EXPECT_FALSE(named.empty());
  for (const std::string& name : named) EXPECT_TRUE(known.contains(name)) << name << " is named in the code but not listed";
}

}  // namespace
}  // namespace korvel::app

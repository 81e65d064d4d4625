#include "app/main/app_images.h"

#include <system_error>

#include "app/pages/settings/about/about_page.h"
#include "app/pages/settings/server_settings/operations/action_button.h"
#include "app/widgets/auth/auth_controls.h"
#include "app/widgets/checkout/page_parts/premium_benefit.h"
#include "app/widgets/home/power_ring.h"
#include "app/widgets/home/sheet/vpn_route_views.h"
#include "app/widgets/home/sheet/vpn_routes_list.h"
#include "app/widgets/home/sheet_frame/vpn_sheet.h"
#include "app/widgets/indicators.h"
#include "app/widgets/logos/zel_avatar/zel_avatar.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/product_button.h"
#include "app/widgets/text_by_icon_button.h"
#include "lib/log/log.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/images/image_services.h"

namespace korvel::app {

namespace fs = std::filesystem;
namespace ui = toolkit::ui;

const std::vector<std::string>& appImageNames() {
  static const std::vector<std::string> names = {
      SplashScreen::kGradientAsset,
      SplashScreen::kLogoAsset,
      AppLogo::kAsset,
      std::string(backgroundAsset(BgType::simple)),
      std::string(backgroundAsset(BgType::circle)),
      ProductButton::kSelectedTick,
      ProductButton::kTick,
      ServerListReloadButton::kRefreshAsset,
      // The share buttons' leading icon.
      "assets/images/buttons/share.png",
      // The free tier's location selector's trailing arrow.
      "assets/images/buttons/arrow_right.png",
      // The purchase page's benefit icons.
      kPremiumBenefits[0].second,
      kPremiumBenefits[1].second,
      kPremiumBenefits[2].second,
      // The home screen's power ring.
      PowerRing::kFaceAsset,
      PowerRing::kIdleBorderAsset,
      PowerRing::kBusyBorderAsset,
      PowerRing::kOnBorderAsset,
      PowerRing::kMarkOffAsset,
      PowerRing::kMarkOnAsset,
      // The services sheet's settings buttons and add button.
      VpnRouteTile::kSettingsAsset,
      VpnRoutesList::kAddAsset,
      // The services sheet's drag grip.
      VpnSheet::kGripAsset,
      // The Google button's logo on the sign-in and sign-up screens.
      ContinueWithGoogleButton::kLogoAsset,
      // The server settings page's action buttons.
      kLocationAsset,
      kConnectivityAsset,
      kOffAsset,
      kRestartAsset,
      kDownloadAsset,
      // The about page's document and contact images.
      AboutPage::kDocAsset,
      AboutPage::kTelegramAsset,
      AboutPage::kMailAsset,
      AboutPage::kInstagramAsset,
      AboutPage::kFacebookAsset,
      AboutPage::kXAsset,
      AboutPage::kLinkedInAsset,
      // The assistant's face where it does not move.
      ZelAvatar::kStillAsset,
  };
  return names;
}

fs::path appImageRoot(const fs::path& assetsPath) {
  std::error_code ec;
  if (fs::is_directory(assetsPath / "assets", ec)) return assetsPath;
  const fs::path folder = fs::weakly_canonical(assetsPath, ec);
  return (ec ? assetsPath : folder).parent_path();
}

ui::AssetBundleRef installAppImages(ui::WidgetsBinding& binding, const fs::path& assetsPath) {
  auto bundle = std::make_shared<const ui::AssetBundle>(appImageRoot(assetsPath));
  for (const std::string& name : appImageNames()) {
    if (!bundle->contains(name)) {
      log::warning("assets", std::string(kMissingAssetLine) + name + " (under " + bundle->root().string() + ")");
    }
  }
  binding.service<ui::ImageServices>().setAssetBundle(bundle);
  return bundle;
}

}  // namespace korvel::app

#pragma once

// The loading indicator, the splash screen and the product logo.
//
//   PrimaryLoading::create({.side = 40})   // spinning ring of fading dots, muted blue
//   SplashScreen::create({})               // the start-up artwork, full screen
//   AppLogo::create({.height = 48})        // width : height fixed at 158 : 211

#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PrimaryLoadingProps {
  toolkit::ui::KeyRef key;
  double side = 40;
};

class PrimaryLoading final
    : public toolkit::ui::PropsWidget<PrimaryLoading, toolkit::ui::StatefulWidget, PrimaryLoadingProps> {
 public:
  static constexpr int kDots = 8;
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

struct SplashScreenProps {
  toolkit::ui::KeyRef key;
};

// #0B1730 under "assets/icons/gradient_splash.png" covering the screen, with the logo
// "assets/icons/launch.png" centred in a square of splashLogoSide.
class SplashScreen final
    : public toolkit::ui::PropsWidget<SplashScreen, toolkit::ui::StatelessWidget, SplashScreenProps> {
 public:
  static constexpr const char* kGradientAsset = "assets/icons/gradient_splash.png";
  static constexpr const char* kLogoAsset = "assets/icons/launch.png";
  static constexpr double kMaxLogoSide = 256;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// The smaller of 256 and the screen's shorter side.
double splashLogoSide(double screenWidth, double screenHeight);

struct AppLogoProps {
  toolkit::ui::KeyRef key;
  double height = 48;
};

class AppLogo final : public toolkit::ui::PropsWidget<AppLogo, toolkit::ui::StatelessWidget, AppLogoProps> {
 public:
  static constexpr const char* kAsset = "assets/images/logos/korvel_logo.png";
  static constexpr double kWidthPerHeight = 158.0 / 211.0;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app

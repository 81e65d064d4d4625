#pragma once

// AboutPage (route name "About Page"): which version of the app runs, the maker's web sites
// and legal pages, a public review, and the ways to contact the maker. Takes no arguments.
//
// One centred column at most 320 wide scrolls under a transparent top bar (back button,
// title "about"): the logo beside the product name and the version line ("version", a space
// and the version with its build in parentheses; the text of "version" alone until the
// package information is read, or when it cannot be), the tagline, the official and mirror
// web site links, privacy policy and terms of use, the review card, "contact_us" with the
// support bot and e-mail buttons, the five public profiles, and the copyright lines.
//
// The site links carry the web site path prefix of the language in use; how each control
// opens its link is in about_launch.h (guarded, quiet or by default).
//
//   MyNavigator::pushToRight(context, AboutPage::kRouteName, AboutPage::create({}));

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct AboutPageProps {
  toolkit::ui::KeyRef key;
};

class AboutPage final : public toolkit::ui::PropsWidget<AboutPage, toolkit::ui::StatefulWidget, AboutPageProps> {
 public:
  static constexpr const char* kRouteName = "About Page";
  static constexpr const char* kDocAsset = "assets/images/buttons/about/doc.png";
  static constexpr const char* kTelegramAsset = "assets/images/buttons/about/tg.png";
  static constexpr const char* kMailAsset = "assets/images/buttons/about/mail.png";
  static constexpr const char* kInstagramAsset = "assets/images/buttons/about/ig.png";
  static constexpr const char* kFacebookAsset = "assets/images/buttons/about/fb.png";
  static constexpr const char* kXAsset = "assets/images/buttons/about/x.png";
  static constexpr const char* kLinkedInAsset = "assets/images/buttons/about/in.png";
  static constexpr double kMaxWidth = 320;
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app

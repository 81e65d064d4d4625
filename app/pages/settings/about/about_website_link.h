#pragma once

// AboutWebsiteLink: the about page's link to one of the maker's web sites: a full-width
// outlined button (320 wide) with the icon in a small tinted square, the label above the
// site's host name, and an open-in-new-window mark at the end; a press anywhere on it runs
// its action.

#include <functional>
#include <string>

#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct AboutWebsiteLinkProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::IconData icon;
  std::string label;
  std::string host;
  std::function<void()> onPressed;
};

class AboutWebsiteLink final
    : public toolkit::ui::PropsWidget<AboutWebsiteLink, toolkit::ui::StatelessWidget, AboutWebsiteLinkProps> {
 public:
  static constexpr double kWidth = 320;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app

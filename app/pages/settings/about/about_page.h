#pragma once

// AboutPage (route name "About Page"): the app's version and legal links. Takes no arguments.
//
// For now the page is its top bar (a back button and the title) alone; its content comes with
// its own feature.
//
//   MyNavigator::pushToRight(context, AboutPage::kRouteName, AboutPage::create({}));

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct AboutPageProps {
  toolkit::ui::KeyRef key;
};

class AboutPage final : public toolkit::ui::PropsWidget<AboutPage, toolkit::ui::StatelessWidget, AboutPageProps> {
 public:
  static constexpr const char* kRouteName = "About Page";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app

#pragma once

// GiftsPage (route name "Gifts Page"): the gifts the account bought and can buy. The settings page
// and the home gift button push it as a page of its own (pushed true).
//
// For now the page is its top bar (a back button and the title) alone; its content comes with
// its own feature.
//
//   MyNavigator::pushToRight(context, GiftsPage::kRouteName, GiftsPage::create({}));

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct GiftsPageProps {
  toolkit::ui::KeyRef key;
  // Opened as a page of its own (rather than a tab).
  bool pushed = false;
};

class GiftsPage final : public toolkit::ui::PropsWidget<GiftsPage, toolkit::ui::StatelessWidget, GiftsPageProps> {
 public:
  static constexpr const char* kRouteName = "Gifts Page";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app

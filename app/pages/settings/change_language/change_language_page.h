#pragma once

// ChangeLanguagePage (route name "Change Language Page"): the choice of the app's language. Takes
// no arguments.
//
// For now the page is its top bar (a back button and the title) alone; its content comes with
// its own feature.
//
//   MyNavigator::pushToRight(context, ChangeLanguagePage::kRouteName, ChangeLanguagePage::create({}));

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct ChangeLanguagePageProps {
  toolkit::ui::KeyRef key;
};

class ChangeLanguagePage final : public toolkit::ui::PropsWidget<ChangeLanguagePage, toolkit::ui::StatelessWidget, ChangeLanguagePageProps> {
 public:
  static constexpr const char* kRouteName = "Change Language Page";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app

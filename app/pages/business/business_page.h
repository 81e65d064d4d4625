#pragma once

// BusinessPage: the company accounts of the user and the switch between saved accounts. Opened on
// a plain route without a name; onLogout is the settings page's sign-out callback.
//
// For now the page is its top bar (a back button and the title) alone; its content comes with
// its own feature.
//
//   BusinessPage::create({.onLogout = signOut})   // on a plain page route without a name

#include <functional>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct BusinessPageProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onLogout;
};

class BusinessPage final : public toolkit::ui::PropsWidget<BusinessPage, toolkit::ui::StatelessWidget, BusinessPageProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app

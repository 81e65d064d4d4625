#pragma once

// SupportPage (route name "Support Page"): a request to the support team. Opened from the settings
// page, push messages and in-app notices with SupportSource::appSupport, an empty text and
// SupportCategory::connection.
//
// For now the page is its top bar (a back button and the title) alone; its content comes with
// its own feature.
//
//   MyNavigator::pushToRight(context, SupportPage::kRouteName, SupportPage::create({}));

#include <string>

#include "app/services/support/support_request_kind.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct SupportPageProps {
  toolkit::ui::KeyRef key;
  SupportSource source = SupportSource::appSupport;
  // Prefilled into the message field.
  std::string text;
  SupportCategory category = SupportCategory::connection;
};

class SupportPage final : public toolkit::ui::PropsWidget<SupportPage, toolkit::ui::StatelessWidget, SupportPageProps> {
 public:
  static constexpr const char* kRouteName = "Support Page";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app

#pragma once

// CompanyAccountChanged: the page shown in place of a company's page when the user signed
// out or the account changed between the tap and the opening. Its top bar offers only the
// way back; in the middle, "business_error_account_changed".
//
//   CompanyAccountChanged::create({})   // the route the business page pushes instead of the details

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct CompanyAccountChangedProps {
  toolkit::ui::KeyRef key;
};

class CompanyAccountChanged final
    : public toolkit::ui::PropsWidget<CompanyAccountChanged, toolkit::ui::StatelessWidget, CompanyAccountChangedProps> {
 public:
  static constexpr const char* kTextKey = "company-account-changed-text";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app

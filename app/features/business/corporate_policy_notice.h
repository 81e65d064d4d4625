#pragma once

// CorporatePolicyNotice: the note on a company service's settings that the company's policy
// governs it (key "corporate-policy-notice"). The policy's own lines come with the company
// API's loading; until then the note names the company when the business state knows it.
//
//   CorporatePolicyNotice::create({.service = service})

#include "app/models/active_service.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct CorporatePolicyNoticeProps {
  toolkit::ui::KeyRef key;
  ActiveServicePtr service;
};

class CorporatePolicyNotice final
    : public toolkit::ui::PropsWidget<CorporatePolicyNotice, toolkit::ui::StatelessWidget, CorporatePolicyNoticeProps> {
 public:
  static constexpr const char* kKey = "corporate-policy-notice";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app

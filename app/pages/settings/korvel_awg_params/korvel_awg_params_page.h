#pragma once

// KorvelAWGParamsPage: a full page (the app's top bar titled "korvel_awg_params_title" over a
// scrolling list) holding only the obfuscation parameters section of one service, with 60
// confirmation polls 3 s apart. The opener reloads the parameters after the page closes.
//
//   co_await MyNavigator::pushToRight<void>(context, KorvelAWGParamsPage::kRouteName,
//                                           KorvelAWGParamsPage::create({.serviceId = id}));

#include <memory>
#include <string>

#include "app/pages/settings/korvel_awg_params/korvel_awg_params_section.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct KorvelAWGParamsPageProps {
  toolkit::ui::KeyRef key;
  std::string serviceId;
  // Unset: the backend's calls.
  KorvelAWGParamsLoad load;
  KorvelAWGParamsSave save;
};

class KorvelAWGParamsPage final
    : public toolkit::ui::PropsWidget<KorvelAWGParamsPage, toolkit::ui::StatelessWidget, KorvelAWGParamsPageProps> {
 public:
  static constexpr const char* kRouteName = "Korvel AWG params";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app

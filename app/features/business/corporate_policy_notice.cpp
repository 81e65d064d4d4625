#include "app/features/business/corporate_policy_notice.h"

#include <optional>
#include <string>

#include "app/features/business/business_state.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr CorporatePolicyNotice::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  std::optional<std::string> company;
  if (props.service) company = BusinessState::instance().companyForService(props.service->id());
  const std::string line = company ? texts.tr("corporate_policy_notice_company", {{"company", *company}})
                                   : texts.tr("corporate_policy_notice");
  return ui::Container::create(
      {.key = props.key ? props.key : ui::ValueKey<std::string>::make(kKey),
       .padding = ui::EdgeInsets::all(14),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::accent.withOpacity(0.10),
                                       .border = ui::Border::all({.color = KorvelPalette::accent.withOpacity(0.35)}),
                                       .borderRadius = ui::BorderRadius::circular(12)},
       .child = ui::Text::create({.data = line,
                                  .style = ui::TextStyle{.color = KorvelPalette::caption,
                                                         .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                         .fontSize = 13}})});
}

}  // namespace korvel::app

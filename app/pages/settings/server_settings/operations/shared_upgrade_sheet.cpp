#include "app/pages/settings/server_settings/operations/shared_upgrade_sheet.h"

#include <any>
#include <limits>
#include <string>

#include "app/pages/settings/change_location/change_location_page.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::WidgetPtr sheetBody(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::NavigatorState* navigator = &ui::Navigator::of(context);
  return ui::Padding::create(
      {.key = ui::ValueKey<std::string>::make(kUpgradeSheetKey),
       .padding = ui::EdgeInsets::fromLTRB(24, 28, 24, 28),
       .child = ui::Column::create(
           {.mainAxisSize = ui::MainAxisSize::min,
            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {
                ui::Icon::create({.icon = AppIcons::workspacePremium, .size = 36, .color = KorvelPalette::accent}),
                ui::SizedBox::create({.height = 12}),
                BodyTitleText::create({.text = texts.tr("shared_upgrade_to_personal_title"), .fontSize = 20}),
                ui::SizedBox::create({.height = 10}),
                BodySimpleText::create({.text = texts.tr("shared_upgrade_to_personal_body"), .color = KorvelPalette::muted}),
                ui::SizedBox::create({.height = 20}),
                PrimaryTextButton::create(
                    {.key = ui::ValueKey<std::string>::make(kUpgradeButtonKey),
                     .label = texts.tr("shared_upgrade_to_personal_cta"),
                     .onPressed =
                         [navigator] {
                           navigator->pop(std::any(true));
                           navigator->push(MyNavigator::rightRoute(kUpgradeToPersonalRouteName, ChangeLocationPage::create({})))
                               .ignore();
                         },
                     .width = std::numeric_limits<double>::infinity()})}})});
}

}  // namespace

toolkit::async::Future<std::optional<bool>> showSharedToPersonalUpgradeSheet(ui::BuildContext& context) {
  toolkit::async::Future<std::any> closed = ui::showModalBottomSheet(
      context, {.builder = [](ui::BuildContext& c) { return sheetBody(c); }, .backgroundColor = KorvelPalette::darkSurface});
  return closed.then([](const std::any& answer) -> std::optional<bool> {
    if (const bool* pressed = std::any_cast<bool>(&answer)) return *pressed;
    return std::nullopt;
  });
}

}  // namespace korvel::app

#include "app/widgets/auth/approval_widgets.h"

#include <limits>
#include <utility>
#include <vector>

#include "app/widgets/app_icons.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::WidgetPtr buttonLabel(const std::string& label, ui::Color color, ui::FontWeight weight) {
  return ui::Text::create({.data = label,
                           .style = approvalText(15, color, weight),
                           .textAlign = ui::TextAlign::center,
                           .maxLines = 2});
}

}  // namespace

ui::TextStyle approvalText(double size, ui::Color color, ui::FontWeight weight, std::optional<double> height,
                           std::optional<double> letterSpacing) {
  return ui::TextStyle{.color = color,
                       .fontFamily = KorvelPalette::kFontFamily,
                       .fontFamilyFallback = std::vector<std::string>{"Roboto", "DejaVu Sans"},
                       .fontSize = size,
                       .fontWeight = weight,
                       .letterSpacing = letterSpacing,
                       .height = height};
}

ui::WidgetPtr ApprovalPageFrame::build(ui::BuildContext& context) const {
  const bool rtl = ui::Directionality::of(context) == ui::TextDirection::rtl;
  const ui::IconData back = props.closeIcon ? ui::Icons::close : (rtl ? AppIcons::arrowForward : ui::Icons::arrowBack);
  std::function<void()> onBack = props.onBack;
  ui::WidgetPtr leading = PrimaryIconButton::create({.icon = back, .onPressed = [onBack] {
                                                       if (onBack) onBack();
                                                     }});
  ui::WidgetPtr content = ui::SingleChildScrollView::create(
      {.padding = ui::EdgeInsets::fromLTRB(20, 12, 20, 28),
       .child = ui::Center::create({.child = ui::ConstrainedBox::create(
                                        {.constraints = ui::BoxConstraints{.maxWidth = kMaxWidth}, .child = props.child})})});
  return PrimaryBackground::create(
      {.type = BgType::simple,
       .child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {KorvelAppBar::create({.automaticallyImplyLeading = false, .leading = std::move(leading)}),
                         ui::Expanded::create({.child = std::move(content)})}})});
}

ui::WidgetPtr ApprovalLogoMark::build(ui::BuildContext&) const {
  const bool strong = props.color == ApprovalColors::danger || props.color == ApprovalColors::success;
  return ui::Center::create({.child = ui::Container::create(
                                 {.decoration = ui::BoxDecoration{.color = props.color.withAlpha(0x29),
                                                                  .border = ui::Border::all({.color = props.color.withAlpha(0x80), .width = 1.5}),
                                                                  .shape = ui::BoxShape::circle},
                                  .width = 76,
                                  .height = 76,
                                  .child = ui::Center::create({.child = ui::Icon::create(
                                                                   {.icon = props.icon,
                                                                    .size = 36,
                                                                    .color = strong ? props.color : ApprovalColors::violet})})})});
}

ui::WidgetPtr ApprovalPrimaryButton::build(ui::BuildContext&) const {
  const bool enabled = static_cast<bool>(props.onPressed);
  const ui::Color face = enabled ? ApprovalColors::accent : ApprovalColors::accent.withAlpha(0x66);
  return ui::SizedBox::create(
      {.width = std::numeric_limits<double>::infinity(),
       .child = ui::FilledButton::create({
                                          .onPressed = props.onPressed,
                                          .style = {.backgroundColor = face,
                                                    .foregroundColor = ApprovalColors::white,
                                                    .cornerRadius = 14,
                                                    .padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 14}),
                                                    .minHeight = 52},
                                          .child = buttonLabel(props.label, ApprovalColors::white, ui::FontWeight::w700)})});
}

ui::WidgetPtr ApprovalGhostButton::build(ui::BuildContext&) const {
  const ui::Color outline = props.danger ? ApprovalColors::danger : ApprovalColors::muted.withAlpha(0x66);
  const ui::Color label = props.danger ? ApprovalColors::danger : ApprovalColors::muted;
  return ui::SizedBox::create(
      {.width = std::numeric_limits<double>::infinity(),
       .child = ui::OutlinedButton::create(
           {.onPressed = props.onPressed,
            .style = {.foregroundColor = label,
                      .borderColor = outline,
                      .cornerRadius = 14,
                      .padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 14}),
                      .minHeight = 52},
            .child = buttonLabel(props.label, label, props.danger ? ui::FontWeight::w700 : ui::FontWeight::w500)})});
}

}  // namespace korvel::app

#include "app/widgets/home/status/primary_app_bar.h"

#include <map>

#include "app/features/assistant/voice/trigger/zel_trigger.h"
#include "app/features/referral_prompts/home/referral_button.h"
#include "app/widgets/announcement_bell/announcement_bell.h"
#include "app/widgets/asset_image.h"
#include "app/widgets/checkout/gifts/gift_home_button.h"
#include "app/widgets/home/status/status_widgets.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "lib/log/log.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fitted_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/layout/single_child/safe_area.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

std::map<std::string, int>& openerRequests() {
  static std::map<std::string, int> requests;
  return requests;
}

bool notYetOpened(const char* name) {
  ++openerRequests()[name];
  log::info("home", std::string("top bar: the ") + name + " page is not part of the app yet");
  return false;
}

// A 48 by 48 button with the TV focus ring.
ui::WidgetPtr barButton(std::string label, std::function<void()> tap, ui::WidgetPtr face) {
  return ui::Semantics::create(
      {.container = true,
       .label = std::move(label),
       .button = true,
       .enabled = true,
       .onTap = tap,
       .child = TvFocusRing::create(
           {.borderRadius = 24,
            .child = ui::GestureDetector::create(
                {.onTap = tap,
                 .behavior = ui::HitTestBehavior::opaque,
                 .child = ui::ExcludeSemantics::create({.child = ui::SizedBox::create(
                                                            {.width = 48,
                                                             .height = 48,
                                                             .child = ui::Center::create({.child = std::move(face)})})})})})});
}



}  // namespace

bool HomeTopBarOpeners::openSettings() { return notYetOpened("settings"); }
int HomeTopBarOpeners::requests(const std::string& name) {
  auto it = openerRequests().find(name);
  return it == openerRequests().end() ? 0 : it->second;
}

ui::WidgetPtr homeAssistantTrigger() {
  return ui::FittedBox::create({.fit = ui::BoxFit::scaleDown, .child = ZelTrigger::create({})});
}

ui::WidgetList homeTopBarActions() { return homeTopBarActions({}); }

ui::WidgetList homeTopBarActions(std::function<void()> openSettings) {
  if (!openSettings) openSettings = [] { HomeTopBarOpeners::openSettings(); };
  return {GiftHomeButton::create({}),
          ReferralButton::create({}),
          AnnouncementBell::create({}),
          barButton("settings", std::move(openSettings),
                    ui::Builder::create({.builder = [](ui::BuildContext& context) {
                      return assetImage(context, "assets/images/buttons/home/settings.png",
                                        {.width = 28, .height = 28});
                    }}))};
}

ui::WidgetPtr PrimaryAppBar::build(ui::BuildContext&) const {
  ui::WidgetList row;
  row.push_back(ui::SizedBox::create({.width = 8}));
  if (props.leading) {
    row.push_back(ui::Flexible::create(
        {.child = ui::Align::create({.alignment = ui::AlignmentDirectional::centerStart,
                                     .child = ui::FittedBox::create({.fit = ui::BoxFit::scaleDown,
                                                                     .alignment = ui::AlignmentDirectional::centerStart,
                                                                     .child = props.leading})})}));
  } else {
    row.push_back(ui::Spacer::create({}));
  }
  for (const ui::WidgetPtr& action : props.actions) row.push_back(action);
  return ui::GestureDetector::create(
      {.onTap = props.onTap,
       .behavior = ui::HitTestBehavior::translucent,
       .child = ui::SafeArea::create(
           {.bottom = false,
            .child = ui::SizedBox::create(
                {.height = kHeight,
                 .child = ui::Padding::create({.padding = ui::EdgeInsets::symmetric({.horizontal = 16}),
                                               .child = ui::Row::create({.children = std::move(row)})})})})});
}

}  // namespace korvel::app

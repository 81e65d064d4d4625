/*
 * Builds the widgets at both ends of the home bar. The settings tap runs the opener passed in, or
 * else a fallback that counts the request in a map shared by the whole process, logs it and
 * answers false. The counts can be read back by name.
 */
#include "app/pages/home/view/home_top_bar.h"

#include <map>
#include <utility>

#include "app/features/assistant/voice/trigger/zel_trigger.h"
#include "app/features/referral_prompts/home/referral_button.h"
#include "app/widgets/announcement_bell/announcement_bell.h"
#include "app/widgets/asset_image.h"
#include "app/widgets/checkout/gifts/gift_home_button.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "lib/log/log.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fitted_box.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The map is a function static, so it is built at first use and every caller shares the same
// counts.
std::map<std::string, int>& openerRequests() {
  static std::map<std::string, int> requests;
  return requests;
}

bool notYetOpened(const char* name) {
  // A name not seen before starts at 0, so its first request makes it 1.
  ++openerRequests()[name];
  log::info("home", std::string("top bar: the ") + name + " page is not part of the app yet");
  return false;
}

// A 48 by 48 button with the TV focus ring.
ui::WidgetPtr barButton(std::string label, std::function<void()> tap, ui::WidgetPtr face) {
  // The same tap goes to the semantics node and the gesture detector, so assistive tools and touch
  // act alike. ExcludeSemantics hides the face, leaving the label as the only description. Opaque
  // hit testing makes the whole 48 square respond, not just the 28 image.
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
  // Uses find because indexing would add an entry for a name that was merely asked about.
  auto it = openerRequests().find(name);
  return it == openerRequests().end() ? 0 : it->second;
}

ui::WidgetPtr homeAssistantTrigger() {
  return ui::FittedBox::create({.fit = ui::BoxFit::scaleDown, .child = ZelTrigger::create({})});
}

ui::WidgetList homeTopBarActions() { return homeTopBarActions({}); }

ui::WidgetList homeTopBarActions(std::function<void()> openSettings) {
  // An empty std::function throws when called, so it is replaced before the button takes it.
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

}  // namespace korvel::app

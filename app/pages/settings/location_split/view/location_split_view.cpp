// The location split page's screen: the top bar, the scrolling body of sections (at most 820
// wide, ignoring input while a save runs) and the bottom bar with the error notice and the
// main button (save, or connect again after a failed reconnect).

#include "app/pages/settings/location_split/view/location_split_view.h"

#include <memory>
#include <utility>

#include "app/pages/settings/location_split/app_routing/application_routing_section.h"
#include "app/pages/settings/location_split/restart/split_tunnel_restart.h"
#include "app/pages/settings/location_split/save/location_split_save.h"
#include "app/pages/settings/location_split/state/location_split_state.h"
#include "app/pages/settings/location_split/view/location_split_keys.h"
#include "app/pages/settings/location_split/view/location_split_sections.h"
#include "app/services/api/my_api.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/theme/colors.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/listener_ignore_pointer.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace keys = location_split_keys;
namespace view = location_split_view;

namespace {

// Content limits, not screen limits: both the body and the footer pad 16 on each side outside
// these widths. In a 900 wide page 868 is left, so the body stops at 820 and the footer at 760.
// The footer reaches its limit from a 792 wide page on, the body from 852.
constexpr double kBodyWidth = 820;
constexpr double kFooterWidth = 760;
constexpr double kButtonHeight = 52;
constexpr const char* kScreenName = "LocationSplitPage";

ui::KeyRef keyed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// Align lets the child be narrower than the space it is given and centers it; without it, a parent
// that forces its full width would override maxWidth.
ui::WidgetPtr limited(double width, ui::WidgetPtr child) {
  return ui::Align::create({.alignment = ui::Alignment::topCenter,
                            .child = ui::ConstrainedBox::create({.constraints = {.maxWidth = width}, .child = std::move(child)})});
}

// The main button waits for a reconnect after a failed one.
bool reconnectPending(const LocationSplitPageState& page) {
  // Both parts are needed: the error key says the reconnect failed, the id says there is a service
  // to reconnect. With only one of them the button stays a save button.
  return page.errorKey == LocationSplitPageState::kReconnectFailedKey && page.reconnectServiceId.has_value();
}

// Gives null when there is nothing to show, and the footer then holds only the button.
ui::WidgetPtr errorNotice(LocationSplitPageState& page) {
  if (!page.error) return nullptr;
  // The choose-required error disappears as soon as the last empty choice is filled, although
  // page.error is still set; other errors stay until the state changes them.
  if (page.errorKey == LocationSplitPageState::kChooseRequiredKey && page.missingChoices() == 0) return nullptr;
  const std::string& entry = page.c.entryServiceId;
  std::optional<std::string> serviceId;
  // The entry is reported only while the editor is at the revision the error was raised in, so an
  // error from an earlier revision is not tied to the present entry.
  if (page.errorRevision == page.editorRevision() && !entry.empty()) serviceId = entry;
  // The check below may run after this build, so it holds a weak reference and copies of the
  // numbers rather than the page itself.
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  const int revision = page.errorRevision;
  const int generation = page.errorGeneration;
  // The identity tells one occurrence from another: revision 3, generation 2 and key "k" give
  // "3:2:k", and the same error raised in generation 3 counts as a new one.
  return NoticeImpression::create(
      {.reason = page.errorKey,
       .severity = "error",
       .presentation = "fixed_footer",
       .screen = std::string(kScreenName),
       .identity = std::to_string(revision) + ":" + std::to_string(generation) + ":" + page.errorKey,
       .serviceId = std::move(serviceId),
       .isStillCurrent =
           [weak, revision, generation] {
             // The notice stops being current when the page is gone, its origin or the account
             // revision has changed, the error was cleared, or saveGeneration has moved past the
             // one the error belongs to.
             std::shared_ptr<LocationSplitPageState> shown = LocationSplitPageState::mountedPage(weak);
             return shown && shown->originCurrent() && shown->error.has_value() &&
                    MyAPI::accountRevision().value() == revision && shown->saveGeneration == generation;
           },
       .child = ui::Padding::create(
           {.padding = ui::EdgeInsets::only({.bottom = 10}),
            .child = ui::Semantics::create(
                {.liveRegion = true,
                 .child = BodySimpleText::create(
                     {.key = keyed(LocationSplitPage::kErrorKey), .text = *page.error, .color = ui::Colors::redAccent})})})});
}

// Builds the button from three states: busy (saving or reconnecting), waiting for a reconnect, and
// plain save. Label, icon and action are chosen separately, so a new state has to be added to each
// of them.
ui::WidgetPtr mainButton(LocationSplitPageState& page) {
  const bool busy = page.saving || page.reconnecting;
  const bool reconnect = reconnectPending(page);
  // A running reconnect goes first, then a pending one. A running save has no label of its own:
  // the text stays and only the icon turns into a spinner.
  std::string label = page.text(page.reconnecting ? "location_split_reconnecting"
                                : reconnect       ? "location_split_connect"
                                                  : "location_split_save");
  ui::WidgetPtr icon;
  if (busy) {
    icon = ui::SizedBox::create(
        {.width = 18, .height = 18,
         .child = ui::CircularProgressIndicator::create({.color = KorvelPalette::white, .strokeWidth = 2, .size = 18})});
  } else {
    icon = ui::Icon::create({.icon = reconnect ? ui::Icons::powerSettingsNew : ui::Icons::check,
                             .size = 20,
                             .color = KorvelPalette::white});
  }
  // Stays empty while busy, so a second tap cannot start another save or reconnect.
  std::function<void()> action;
  if (!busy) {
    std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
    // `reconnect` is captured as it was at build time, so a tap does what the label on screen
    // promised; the page is looked up again because it may have been unmounted since.
    action = [weak, reconnect] {
      std::shared_ptr<LocationSplitPageState> shown = LocationSplitPageState::mountedPage(weak);
      if (!shown) return;
      if (reconnect) {
        // The task runs on by itself and its result is dropped here; the outcome reaches the
        // screen through the page state.
        reconnectAfterSave(*shown).ignore();
      } else {
        saveLocationSplit(*shown).ignore();
      }
    };
  }
  return ui::SizedBox::create(
      {.width = ui::BoxConstraints::kInfinity,
       .height = kButtonHeight,
       .child = ui::FilledButton::create(
           {.key = keyed(LocationSplitPage::kSaveKey),
            .onPressed = std::move(action),
            .style = {.backgroundColor = KorvelPalette::accentFace, .foregroundColor = KorvelPalette::white,
                      .cornerRadius = 14},
            .child = ui::Row::create(
                {.mainAxisAlignment = ui::MainAxisAlignment::center,
                 .children = {std::move(icon), ui::SizedBox::create({.width = 10}),
                              ui::Text::create({.data = std::move(label),
                                                .style = ui::TextStyle{.color = KorvelPalette::white,
                                                                       .fontSize = 16,
                                                                       .fontWeight = ui::FontWeight::w700}})}})})});
}

// Sits outside the scrolling body, so the error and the button stay in view at any scroll
// position.
ui::WidgetPtr footer(LocationSplitPageState& page) {
  ui::WidgetList children;
  if (ui::WidgetPtr notice = errorNotice(page)) children.push_back(std::move(notice));
  children.push_back(mainButton(page));
  return ui::Padding::create(
      {.key = keyed(keys::kFooter),
       .padding = ui::EdgeInsets::only({.left = 16, .top = 8, .right = 16, .bottom = 16}),
       .child = limited(kFooterWidth, ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                          .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                          .children = std::move(children)}))});
}

ui::WidgetList bodySections(LocationSplitPageState& page, ui::BuildContext& context) {
  ui::WidgetList children;
  // The gap belongs to the section that follows it and is added only when something stands above.
  // With both exit banners null, the domestic-direct card comes 16 below the entry card, not 48.
  auto add = [&children](ui::WidgetPtr section, double gap = 16) {
    if (!section) return;
    if (!children.empty()) children.push_back(ui::SizedBox::create({.height = gap}));
    children.push_back(std::move(section));
  };
  // 1 to 6: title, entry, the exit banners, the domestic-direct card and the per-device switch.
  add(view::titleSection(page));
  add(view::entrySection(page), 20);
  add(view::missingExitSection(page));
  add(view::downExitsSection(page));
  add(view::ruDirectSection(page));
  add(view::perDeviceSection(page), 12);
  // 7 to 11: the rules with what goes before them.
  add(view::rulesHeadingSection(page), 28);
  add(view::oneVpnSection(page));
  // The application cards are left out only when there are rules but no application presets.
  if (!page.appPresets.empty() || page.c.rules.empty()) {
    for (ui::WidgetPtr& part : _appPresetCards(page, context)) add(std::move(part), 12);
  }
  add(view::emptySection(page));
  for (std::size_t i = 0; i < page.c.rules.size(); ++i) add(view::ruleCard(page, i), 12);
  // 12 to 16: adding, the shortcuts, the library, other traffic and the notes.
  add(view::addButtonsSection(page));
  add(view::quickPresetsSection(page), 20);
  add(view::customLibrarySection(page), 20);
  add(view::othersSection(page), 20);
  add(view::notesSection(page), 20);
  // Added directly rather than through `add`, as it is itself the space under the last section.
  children.push_back(ui::SizedBox::create({.height = 24}));
  return children;
}

}  // namespace

ui::WidgetPtr buildLocationSplitView(LocationSplitPageState& page, ui::BuildContext& context) {
  ui::WidgetPtr bar = KorvelAppBar::create({.title = AppBarTitleText::create({.text = page.text("split_tunneling")})});
  // Checked before any section is built, so a page with a stale origin shows none of its
  // configuration and has no save button.
  if (!page.originCurrent()) {
    return PrimaryBackground::create(
        {.child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                      .children = {std::move(bar), ui::Expanded::create({.child = ui::SizedBox::create({})})}})});
  }
  ui::WidgetPtr body = ui::SingleChildScrollView::create(
      {.key = keyed(keys::kScroll),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 12})),
       .child = limited(kBodyWidth, ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                        .children = bodySections(page, context)}))});
  // Only the body ignores input, and only during a save: the top bar stays usable, the main button
  // guards itself through its empty action, and the body can still be edited during a reconnect.
  return PrimaryBackground::create(
      {.child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {std::move(bar),
                         ui::Expanded::create({.child = ui::IgnorePointer::create({.ignoring = page.saving, .child = std::move(body)})}),
                         footer(page)}})});
}

}  // namespace korvel::app

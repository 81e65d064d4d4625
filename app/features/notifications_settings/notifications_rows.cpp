/*
 * Builds the visual pieces of the notifications page as plain functions that turn options into
 * widgets and keep no state. A control's callback doubles as its enabled flag: switchRow and
 * segmentRow test whether it is set and pick their colours from that. Taps are passed straight
 * back to the caller, so a control shows a new value only when the page rebuilds it with one. The
 * cards and the banner share the same bottom margin, which spaces them evenly in the page's
 * column.
 */
#include "app/features/notifications_settings/notifications_rows.h"

#include <utility>

#include "app/features/notifications_settings/notifications_page.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_focusable.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/surfaces/surfaces.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::notifications_page {

namespace ui = toolkit::ui;

namespace {

constexpr ui::Color kCard{0xFF141E33};
// Serves both as the text colour of disabled controls and as the face of the selected segment in a
// disabled row, which is why that segment's label stays white.
constexpr ui::Color kDimmed{0xFF5A6684};
constexpr ui::Color kSegmentTrack{0xFF0E1628};
constexpr ui::Color kMetBadge{0xFF2E9E5B};
constexpr ui::Color kNotMetBadge{0xFFE0A100};
constexpr ui::Color kBannerMet{0xFF11271F};
constexpr ui::Color kBannerNotMet{0xFF2B2412};

ui::KeyRef keyOf(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

ui::WidgetPtr text(std::string data, ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::Text::create({.data = std::move(data),
                           .style = ui::TextStyle{.color = color, .fontSize = size, .fontWeight = weight}});
}

}  // namespace

// Insets its children only vertically; titles, rows and notes bring their own horizontal inset of
// 16, so a new kind of child has to do the same to line up with them.
ui::WidgetPtr card(ui::WidgetList children) {
  return ui::Card::create(
      {.color = kCard,
       .elevation = 0,
       .margin = ui::EdgeInsets::only({.bottom = 12}),
       .child = ui::Padding::create(
           {.padding = ui::EdgeInsets::symmetric({.vertical = 6}),
            .child = ui::Column::create(
                {.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)})})});
}

ui::WidgetPtr cardTitle(std::string title) {
  return ui::Padding::create({.padding = ui::EdgeInsets::fromLTRB(16, 10, 16, 4),
                              .child = text(std::move(title), KorvelPalette::white, 16, ui::FontWeight::w600)});
}

ui::WidgetPtr switchRow(SwitchRowOptions options) {
  // Read before the callback is moved into the switch below; afterwards options.onChanged could no
  // longer be relied on to tell.
  const bool enabled = static_cast<bool>(options.onChanged);
  ui::WidgetList lines{text(std::move(options.title), enabled ? KorvelPalette::white : kDimmed, 15, ui::FontWeight::w500)};
  // An empty description adds neither the line nor its gap, so the row shrinks to the title alone.
  if (!options.description.empty()) {
    lines.push_back(ui::SizedBox::create({.height = 2}));
    lines.push_back(text(std::move(options.description), enabled ? KorvelPalette::muted : kDimmed, 12));
  }
  // The text takes all the width the switch leaves, so long descriptions wrap instead of pushing
  // the switch out. The switch receives the callback as it came, empty when disabled, along with
  // the stored value.
  return ui::Padding::create(
      {.padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 10}),
       .child = ui::Row::create(
           {.children = {ui::Expanded::create({.child = ui::Column::create(
                                                   {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                    .children = std::move(lines)})}),
                         ui::SizedBox::create({.width = 12}),
                         ui::Switch::create({.key = keyOf(options.key),
                                             .value = options.value,
                                             .onChanged = std::move(options.onChanged),
                                             .activeColor = KorvelPalette::accent})}})});
}

// Lays the segments out in equal widths. `selected` is compared with each position, so a value
// outside the list simply highlights nothing.
ui::WidgetPtr segmentRow(std::vector<SegmentOption> segments, int selected, std::function<void(int)> onSelected) {
  const bool enabled = static_cast<bool>(onSelected);
  ui::WidgetList row;
  for (int i = 0; i < static_cast<int>(segments.size()); ++i) {
    const bool current = i == selected;
    // With three segments, selected = 1 and a callback set, segment 1 gets the accent face and the
    // others the track colour, all with white labels. Without a callback, segment 1 turns dimmed
    // with a white label and the others keep the track with dimmed labels.
    const ui::Color face = current ? (enabled ? KorvelPalette::accentFace : kDimmed) : kSegmentTrack;
    const ui::Color label = current || enabled ? KorvelPalette::white : kDimmed;
    // The highlighted segment stays reachable (focus passes through it) but does nothing.
    std::function<void()> tap;
    // An empty lambda and an empty std::function differ here: the first still counts as a handler,
    // the second means there is none. `i` is captured by value because the loop variable is gone
    // by the time of a tap, and onSelected is copied since several segments need it.
    if (enabled) tap = current ? std::function<void()>([] {}) : std::function<void()>([onSelected, i] { onSelected(i); });
    // The gap goes before each segment except the first, so three segments get two gaps and none
    // at the edges.
    if (i > 0) row.push_back(ui::SizedBox::create({.width = 6}));
    // The same handler goes to the focusable wrapper and to the gesture detector, so focus input
    // and pointer input do the same thing. The label is copied, not moved, because it is used
    // twice: for semantics and for the visible text.
    row.push_back(ui::Expanded::create(
        {.child = TvFocusable::create(
             {.key = keyOf(segments[i].key),
              .onTap = tap,
              .borderRadius = 10,
              .semanticLabel = segments[i].label,
              .child = ui::GestureDetector::create({.onTap = tap, .child = ui::Container::create(
                  {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
                   .decoration = ui::BoxDecoration{.color = face,
                                                   .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(10))},
                   .height = 38,
                   .child = text(segments[i].label, label, 14, current ? ui::FontWeight::w600 : ui::FontWeight::w500)})})})}));
  }
  return ui::Padding::create({.padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 8}),
                              .child = ui::Row::create({.children = std::move(row)})});
}

ui::WidgetPtr note(std::string line) {
  return ui::Padding::create({.padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 6}),
                              .child = text(std::move(line), KorvelPalette::muted, 13)});
}

ui::WidgetPtr actionButton(std::string key, std::string label, std::function<void()> onPressed) {
  return ui::FilledButton::create({.key = keyOf(key),
                                   .onPressed = std::move(onPressed),
                                   .style = {.backgroundColor = KorvelPalette::accentFace,
                                             .foregroundColor = KorvelPalette::white,
                                             .cornerRadius = 12,
                                             .minHeight = 44},
                                   .child = text(std::move(label), KorvelPalette::white, 14, ui::FontWeight::w600)});
}

// Draws the badge, headline and explanation in both looks; conditionMet selects the colours and
// whether the button follows.
ui::WidgetPtr freeConditionBanner(FreeBannerOptions options) {
  // Used for the badge's fill and for the banner's border, so the two always match.
  const ui::Color badgeColour = options.conditionMet ? kMetBadge : kNotMetBadge;
  ui::WidgetList lines{
      ui::Row::create(
          {.children = {ui::Container::create(
              {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 4})),
               .decoration = ui::BoxDecoration{.color = badgeColour,
                                               .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(6))},
               .child = text(std::move(options.badge), ui::Color(0xFF0A1220), 11, ui::FontWeight::w700)})}}),
      ui::SizedBox::create({.height = 8}),
      text(std::move(options.headline), KorvelPalette::white, 15, ui::FontWeight::w600),
      ui::SizedBox::create({.height = 6}),
      text(std::move(options.explanation), KorvelPalette::muted, 12),
  };
  // Once the condition is met there is nothing left to enable, so the button's text and callback
  // go unused.
  if (!options.conditionMet) {
    lines.push_back(ui::SizedBox::create({.height = 12}));
    lines.push_back(actionButton(NotificationsPage::kEnableAllForFreeKey, std::move(options.button),
                                 std::move(options.onEnableAll)));
  }
  return ui::Container::create(
      {.key = keyOf(NotificationsPage::kFreeBannerKey),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
       .decoration = ui::BoxDecoration{.color = options.conditionMet ? kBannerMet : kBannerNotMet,
                                       .border = ui::Border::all(ui::BorderSide{.color = badgeColour, .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
       .margin = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.bottom = 12})),
       .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(lines)})});
}

}  // namespace korvel::app::notifications_page

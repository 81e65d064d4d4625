/*
 * Draws the selected location's heading and the small marks that go with locations. The heading
 * works out its title and detail first, then builds a title row and adds a detail line only if
 * there is something to put in it. The three badges share pill() for their shape and differ in
 * colours, outline and content. None of the views holds state: whether the heading is expanded
 * comes in through the props, and a tap only calls back.
 */
#include "app/widgets/home/banners/location_views.h"

#include "app/widgets/badges.h"
#include "app/widgets/home/status/status_widgets.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fitted_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The key compares by text, so equal constants match wherever they are stored.
ui::KeyRef keyed(const char* key) { return ui::ValueKey<std::string>::make(key); }

// Common frame of the badges: the key sits on the outer container, and the row takes only the
// width of its children. Without a border colour no border is set at all, rather than a
// transparent one.
ui::WidgetPtr pill(const char* key, ui::Color fill, std::optional<ui::Color> border, ui::WidgetList children) {
  return ui::Container::create(
      {.key = keyed(key),
       .padding = ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 3}),
       .decoration = ui::BoxDecoration{.color = fill,
                                       .border = border ? std::optional<ui::Border>(ui::Border::all({.color = *border}))
                                                        : std::nullopt,
                                       .borderRadius = ui::BorderRadius::circular(10)},
       .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min, .children = std::move(children)})});
}

}  // namespace

// A title of blanks only counts as empty, so "  " gives the fallback. The fallback itself is
// returned as it is, without trimming.
std::string SelectedLocationHeading::titleOf(const SelectedLocationHeadingProps& p) {
  std::string title(text::trim(p.label.title));
  return title.empty() ? p.fallbackTitle : title;
}

ui::WidgetPtr SelectedLocationHeading::build(ui::BuildContext&) const {
  const std::string title = titleOf(props);
  // A missing detail and a blank one both end up empty here, so one check further down covers
  // both. The trimmed text is copied into a string at once, because value_or() yields a temporary.
  const std::string detail(text::trim(props.label.detail().value_or("")));
  ui::WidgetList first;
  // Only the length is checked: a code such as "DE" gets a flag, while an empty one or "DEU" does
  // not. The gap is added together with the flag, so a title without one does not start indented.
  if (props.label.flagCode && props.label.flagCode->size() == 2) {
    first.push_back(ServicePlaceFlag::create({.countryCode = props.label.flagCode, .placeName = title, .size = 22}));
    first.push_back(ui::SizedBox::create({.width = 8}));
  }
  ui::TextStyle titleStyle = statusTextStyle(ui::Color(0xFFFFFFFF), props.textSize);
  titleStyle.height = 1.2;
  // The title is the only flexible child, so in a narrow heading it is the part that is cut with
  // an ellipsis, while flag and chevron keep their size.
  first.push_back(ui::Flexible::create(
      {.child = ui::Text::create({.data = title, .style = titleStyle, .maxLines = 1, .overflow = ui::TextOverflow::ellipsis})}));
  first.push_back(ui::SizedBox::create({.width = 4}));
  // The key stays the same in both states; only the icon changes with `expanded`.
  first.push_back(ui::Icon::create({.key = keyed(kChevronKey),
                                    .icon = props.expanded ? status_icons::expandLess : status_icons::expandMore,
                                    .size = 22,
                                    .color = ui::Color(0xFFFFFFFF)}));
  ui::WidgetList lines;
  lines.push_back(ui::Row::create({.mainAxisAlignment = ui::MainAxisAlignment::center,
                                   .mainAxisSize = ui::MainAxisSize::min,
                                   .children = std::move(first)}));
  if (!detail.empty()) {
    lines.push_back(ui::Text::create({.data = detail,
                                      .style = statusTextStyle(kStatusMutedBlue, 13, ui::FontWeight::w500),
                                      .textAlign = ui::TextAlign::center}));
  }
  // Opaque hit testing lets the empty places within the heading, such as the gaps and the sides of
  // a shorter line, take the tap too.
  return ui::GestureDetector::create(
      {.key = keyed(kTapKey),
       .onTap = props.onTap,
       .behavior = ui::HitTestBehavior::opaque,
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min, .children = std::move(lines)})});
}

ui::WidgetPtr RecommendedBadge::build(ui::BuildContext& context) const {
  const std::string text = ui::Localizations::of(context).tr("location_recommended");
  const ui::Color colour{0xFF9DB8F2};
  // The compact label is flexible, so it can get less width than it wants, and scaleDown then
  // shrinks the text to fit but does not enlarge it. Flexible needs a row as its parent, which
  // pill() supplies. The explicit WidgetPtr gives both branches of the choice one type.
  ui::WidgetPtr label = props.compact
                            ? ui::WidgetPtr(ui::Flexible::create({.child = ui::FittedBox::create(
                                                        {.fit = ui::BoxFit::scaleDown,
                                                         .child = ui::Text::create({.data = text,
                                                                                    .style = statusTextStyle(colour, 12),
                                                                                    .maxLines = 1,
                                                                                    .overflow = ui::TextOverflow::ellipsis})})}))
                            : ui::Text::create({.data = text, .style = statusTextStyle(colour, 12)});
  // The fill is the text's own colour at 14 percent opacity, so a new colour changes both.
  return pill(kKey, colour.withOpacity(0.14), std::nullopt,
              {ui::Icon::create({.icon = status_icons::star, .size = 14, .color = colour}), ui::SizedBox::create({.width = 4}),
               std::move(label)});
}

ui::WidgetPtr RuWarningBadge::build(ui::BuildContext& context) const {
  const ui::Color amber{0xFFFFB454};
  // Text alone, without an icon; `compact` has no effect on this badge.
  return pill(kKey, amber.withOpacity(0.18), std::nullopt,
              {ui::Text::create({.data = ui::Localizations::of(context).tr("location_ru_warning"),
                                 .style = statusTextStyle(amber, 12)})});
}

ui::WidgetPtr RuOkBadge::build(ui::BuildContext& context) const {
  const ui::Color green{0xFF3DDC84};
  // The fill is fully transparent, so the green outline alone marks the shape and the background
  // shows through.
  return pill(kKey, ui::Color(0x00000000), green,
              {ui::Icon::create({.icon = ui::Icons::check, .size = 14, .color = green}), ui::SizedBox::create({.width = 4}),
               ui::Text::create({.data = ui::Localizations::of(context).tr("location_ru_ok"), .style = statusTextStyle(green, 12)})});
}

ui::WidgetPtr LocationRttStatusNote::build(ui::BuildContext& context) const {
  // The limit is on the width only: a short note stays narrower than 72, a longer one breaks into
  // a second line and is then cut. `textKey` is a translation key, not the text to show.
  return ui::ConstrainedBox::create(
      {.constraints = ui::BoxConstraints{.maxWidth = 72},
       .child = ui::Text::create({.data = ui::Localizations::of(context).tr(props.textKey),
                                  .style = statusTextStyle(kStatusMutedBlue, 11, ui::FontWeight::w500),
                                  .textAlign = ui::TextAlign::end,
                                  .maxLines = 2,
                                  .overflow = ui::TextOverflow::ellipsis})});
}

}  // namespace korvel::app

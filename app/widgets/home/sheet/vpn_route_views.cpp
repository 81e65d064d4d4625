/*
 * Builds the widgets that draw routes in the sheet: the list's group headers and rows, the header
 * of the selected route, and the small parts they share, such as chips, badges, the meta line and
 * the state dot. The texts of a route come ready from VpnRouteLabels; the code here chooses
 * layout, colours and which parts to leave out. A row receives its labels through its props, while
 * the selected header computes its own on each build. Two stateful widgets listen to the sheet's
 * controller and redraw as the sheet moves, so their listener has to follow the controller when
 * the props change and be removed on dispose.
 */
#include "app/widgets/home/sheet/vpn_route_views.h"

#include <algorithm>

#include "app/widgets/asset_image.h"
#include "app/widgets/badges.h"
#include "app/widgets/home/sheet/vpn_sheet_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/product_button.h"
#include "lib/text/trim.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/tooltip.h"
#include "platform/toolkit/ui/painting/text/text_painter.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/visibility/visibility.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr ui::Color kNameColor{0xFFDCE6FA};
constexpr ui::Color kMutedBlue{0xFF8DA3C8};
constexpr ui::Color kOutline{0xFF5B74A8};
constexpr ui::Color kDivider{0xFF13233F};
constexpr ui::Color kPickColor{0xFF90CDF4};
constexpr ui::Color kSplitGreen{0xFF78D6A2};
constexpr ui::Color kSplitTeal{0xFF173C46};
constexpr ui::Color kBundleGreen{0xFF5BD1A0};
// Unicode's first-strong isolate and its closing mark. Text between them takes its direction from
// its own letters and does not reorder its neighbours, which matters when a right-to-left date
// stands beside a Latin label.
constexpr const char* kFsi = "\u2068";
constexpr const char* kPdi = "\u2069";

ui::KeyRef keyOf(std::string text) { return ui::ValueKey<std::string>::make(std::move(text)); }

ui::WidgetPtr chip(const std::string& text, ui::Color color, std::string key) {
  return ui::Container::create(
      {.key = keyOf(std::move(key)),
       .padding = ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 3}),
       .decoration = ui::BoxDecoration{.color = color.withOpacity(0.12), .borderRadius = ui::BorderRadius::circular(8)},
       .child = ui::Text::create({.data = text,
                                  .style = vpnSheetText(color, 11.5, ui::FontWeight::w600),
                                  .maxLines = 1,
                                  .overflow = ui::TextOverflow::ellipsis})});
}

// Returns null for an empty list instead of an empty Wrap, so that the caller can leave out the
// gap above the tags as well.
ui::WidgetPtr tagsWrap(const std::vector<VpnTag>& tags, bool centered) {
  ui::WidgetList chips;
  for (const VpnTag& tag : tags) {
    if (tag.code == "split") {
      chips.push_back(VpnSplitChip::create({}));
    } else {
      chips.push_back(chip(tag.text, tag.color, "vpn-tag-" + tag.code));
    }
  }
  if (chips.empty()) return nullptr;
  return ui::Wrap::create({.alignment = centered ? ui::WrapAlignment::center : ui::WrapAlignment::start,
                           .spacing = 6,
                           .runSpacing = 4,
                           .children = std::move(chips)});
}

// A row's padding above its text, the height of its place line (the flag's side; the name's
// line is lower) and the side of the settings button's touch target.
constexpr double kRowTopPadding = 12;
// Serves both as the flag's size in a normal row and as the height that the settings button is
// centred on, so the two stay aligned when it changes.
constexpr double kPlaceLineHeight = 22;
constexpr double kGearSide = 44;

// The picture is 22 wide inside a 44 square. Opaque hit testing makes the empty 11 around the
// picture react to taps too.
ui::WidgetPtr gearButton(const ui::BuildContext& context, const toolkit::l10n::Localizations& texts,
                         std::function<void()> onTap, std::string key) {
  return ui::Tooltip::create(
      {.message = texts.tr("vpn_sheet_settings"),
       .child = ui::GestureDetector::create(
           {.key = keyOf(std::move(key)),
            .onTap = std::move(onTap),
            .behavior = ui::HitTestBehavior::opaque,
            .child = ui::SizedBox::create(
                {.width = kGearSide,
                 .height = kGearSide,
                 .child = ui::Center::create(
                     {.child = assetImage(context, VpnRouteTile::kSettingsAsset, {.width = 22, .height = 22})})})})});
}

// Copies the tags that have another code and keeps their order. Callers use it to take out
// "split", which they draw as a row of its own.
std::vector<VpnTag> tagsWithout(const std::vector<VpnTag>& tags, std::string_view code) {
  std::vector<VpnTag> out;
  for (const VpnTag& tag : tags) {
    if (tag.code != code) out.push_back(tag);
  }
  return out;
}

// Takes the time from the current executor's clock, so it has to be called where an executor is
// current.
time::MicroTime wallNow() { return time::toMicroTime(toolkit::async::Executor::current()->clock().wallNow()); }

}  // namespace

// ---- tier badge

ui::WidgetPtr VpnTierBadge::build(ui::BuildContext& context) const {
  const ServiceTierMark& mark = props.mark;
  // The mark's word in the user's language; the element key keeps the mark's own text.
  const char* wordKey = mark.external                                ? "vpn_tier_badge_external"
                        : mark.kind == ServiceTierMarkKind::shared ? "vpn_tier_badge_shared"
                        : mark.kind == ServiceTierMarkKind::free   ? "vpn_tier_badge_free"
                                                                   : nullptr;
  // The lookup may find no localizations; the badge then falls back to the mark's own text instead
  // of failing.
  std::shared_ptr<const toolkit::l10n::Localizations> texts = ui::Localizations::maybeOf(context);
  const std::string word = wordKey && texts ? texts->tr(wordKey) : mark.text;
  // External plays no part here: such a mark takes the colour of its kind, which is the personal
  // one unless the kind is shared or free. Just its icon is replaced below.
  const VpnGroupKind kind = mark.kind == ServiceTierMarkKind::shared ? VpnGroupKind::shared
                            : mark.kind == ServiceTierMarkKind::free ? VpnGroupKind::free
                                                                     : VpnGroupKind::personal;
  const VpnKindLook& look = vpnKindLook(kind);
  const ui::IconData icon = mark.external ? VpnSheetIcons::server : look.icon;
  const bool large = props.large;
  return ui::Container::create(
      {.key = keyOf("vpn-tier-badge-" + mark.text),
       .padding = ui::EdgeInsets::symmetric({.horizontal = large ? 9.0 : 6.0, .vertical = large ? 3.5 : 1.5}),
       .decoration = ui::BoxDecoration{.color = look.color.withOpacity(0.12),
                                       .border = ui::Border::all({.color = look.color.withOpacity(0.38), .width = 0.8}),
                                       .borderRadius = ui::BorderRadius::circular(large ? 8 : 6)},
       .child = ui::Row::create(
           {.mainAxisSize = ui::MainAxisSize::min,
            .children = {ui::Icon::create({.icon = icon, .size = large ? 12.0 : 10.0, .color = look.color}),
                         ui::SizedBox::create({.width = large ? 5.0 : 3.0}),
                         ui::Text::create({.data = word, .style = [&] {
                                             ui::TextStyle s =
                                                 vpnSheetText(look.color, large ? 11 : 9.5, ui::FontWeight::w700);
                                             s.letterSpacing = 0.8;
                                             return s;
                                           }()})}})});
}

// ---- group header

std::pair<std::string, std::optional<std::string>> VpnGroupHeader::titleOf(const VpnListGroup& group,
                                                                           const toolkit::l10n::Localizations& texts) {
  // The first service speaks for the whole group where a company or a sharer has to be named. It
  // is null for an empty group, so the cases below test it before use.
  const ActiveServicePtr first = group.services.empty() ? nullptr : group.services.front();
  std::string title;
  std::optional<std::string> detail;
  switch (group.kind) {
    case VpnGroupKind::personal:
      title = texts.tr("vpn_group_personal_title");
      detail = texts.tr("vpn_group_personal_hint");
      break;
    case VpnGroupKind::shared:
      title = texts.tr("vpn_group_shared_title");
      detail = texts.tr("vpn_group_shared_hint");
      break;
    case VpnGroupKind::corporate: {
      std::string company;
      // The name carried by the service itself wins; BusinessState is asked by service id when
      // there is none. If neither knows the company, the title is built with an empty name.
      if (first && first->corporateCompanyName()) {
        company = *first->corporateCompanyName();
      } else if (first) {
        company = BusinessState::instance().companyForService(first->id()).value_or("");
      }
      title = texts.tr("vpn_group_corporate_title", {{"company", company}});
      break;
    }
    case VpnGroupKind::guest:
      title = texts.tr("shared_group_title");
      // Without a known sharer the detail stays unset and the header shows the title alone.
      if (first && first->sharedBy()) detail = *first->sharedBy();
      break;
    case VpnGroupKind::free:
      title = texts.tr("vpn_group_free_title");
      detail = texts.tr("vpn_group_free_hint");
      break;
  }
  // An empty hint or sharer name counts as no detail; otherwise the header would draw a separator
  // with nothing after it.
  if (detail && detail->empty()) detail.reset();
  return {title, detail};
}

ui::WidgetPtr VpnGroupHeader::build(ui::BuildContext& context) const {
  const VpnListGroup& group = props.group;
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const VpnKindLook& look = vpnKindLook(group.kind);
  const auto [title, detail] = titleOf(group, texts);
  // These three kinds get a small, widely spaced title in the kind's colour. Corporate and guest
  // titles, which may come with a company's or a person's name, use the larger neutral style. The
  // letters' case is not changed here.
  const bool capitals =
      group.kind == VpnGroupKind::personal || group.kind == VpnGroupKind::shared || group.kind == VpnGroupKind::free;
  ui::TextStyle titleStyle = vpnSheetText(capitals ? look.color : kNameColor, capitals ? 12 : 14, ui::FontWeight::w700);
  if (capitals) titleStyle.letterSpacing = 1.6;
  // Title and detail are spans of one text, so they share a single line and a single ellipsis.
  // When space runs out, the end of the detail is cut before the title is touched.
  std::vector<ui::TextSpan> spans{ui::TextSpan{.text = title, .style = titleStyle}};
  if (detail) {
    const bool guest = group.kind == VpnGroupKind::guest;
    // A guest group's detail is the sharer's name: it follows two blanks in the kind's colour.
    // Other details are hints, set off by a dot and muted.
    spans.push_back(ui::TextSpan{.text = (guest ? "  " : "  ·  ") + *detail,
                                 .style = vpnSheetText(guest ? look.color : kMutedBlue, 12)});
  }
  ui::WidgetList row{
      ui::Container::create(
          {.decoration = ui::BoxDecoration{.color = look.color.withOpacity(0.14), .shape = ui::BoxShape::circle},
           .width = 26,
           .height = 26,
           .child =
               ui::Center::create({.child = ui::Icon::create({.icon = look.icon, .size = 15, .color = look.color})})}),
      ui::SizedBox::create({.width = 10}),
      ui::Expanded::create({.child = ui::Text::create({.span = ui::TextSpan{.children = std::move(spans)},
                                                       .maxLines = 1,
                                                       .overflow = ui::TextOverflow::ellipsis})})};
  // A group of one shows no count; from two services on, the number stands at the end of the row,
  // after the expanded title.
  if (group.services.size() > 1) {
    row.push_back(ui::Text::create({.key = keyOf("vpn-group-count-" + group.key),
                                    .data = std::to_string(group.services.size()),
                                    .style = vpnSheetText(kMutedBlue, 12)}));
  }
  return ui::Padding::create({.key = keyOf("vpn-group-header-" + group.key),
                              .padding = ui::EdgeInsets::fromLTRB(16, 14, 16, 6),
                              .child = ui::Row::create({.children = std::move(row)})});
}

// ---- place line and row

ui::WidgetPtr VpnRouteLines::build(ui::BuildContext&) const {
  const VpnPlace& place = props.labels->exit();
  const bool prominent = props.prominent;
  // The title is flexible and has no line limit, so a long place name wraps within the space left
  // by the flag and the badge instead of pushing the badge out of the row.
  ui::WidgetList row{
      ServicePlaceFlag::create(
          {.countryCode = place.flagCode, .placeName = place.name, .size = prominent ? 28.0 : kPlaceLineHeight}),
      ui::SizedBox::create({.width = 10}),
      ui::Flexible::create(
          {.child = ui::Text::create({.data = place.title(),
                                      .style = prominent ? vpnSheetText(KorvelPalette::white, 18, ui::FontWeight::w700)
                                                         : vpnSheetText(kNameColor, 15, ui::FontWeight::w600)})})};
  if (const auto& badge = props.labels->tierBadge()) {
    row.push_back(ui::SizedBox::create({.width = 8}));
    row.push_back(VpnTierBadge::create({.mark = *badge}));
  }
  return ui::Row::create({.children = std::move(row)});
}

ui::WidgetPtr VpnRouteTile::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const VpnRouteLabels& labels = *props.labels;
  const std::string& id = labels.route().service->id();
  // Both forms of the mark are 22 by 22, so selecting a route does not move the text beside it.
  ui::WidgetPtr mark =
      props.selected
          ? ui::WidgetPtr(ui::SizedBox::create(
                {.key = keyOf("location-tile-selected"),
                 .width = 22,
                 .height = 22,
                 .child = assetImage(context, ProductButton::kSelectedTick, {.width = 22, .height = 22})}))
          : ui::Container::create(
                {.key = keyOf("location-tile-unselected"),
                 .decoration = ui::BoxDecoration{.border = ui::Border::all({.color = kOutline, .width = 1.5}),
                                                 .shape = ui::BoxShape::circle},
                 .width = 22,
                 .height = 22});
  // The body is stacked from top to bottom: place line, split row, other tags, meta line, notices,
  // footers. Each optional part brings its own gap, so a part that is missing leaves no hole.
  ui::WidgetList body{VpnRouteLines::create({.labels = props.labels})};
  if (labels.hasTag("split")) {
    body.push_back(ui::SizedBox::create({.height = 6}));
    body.push_back(VpnSplitBadgeRow::create({.exits = labels.route().splitExits}));
  }
  // The split tag is taken out because the row above has already shown it. A null result means
  // that no other tags are left.
  if (ui::WidgetPtr tags = tagsWrap(tagsWithout(labels.tags(), "split"), false)) {
    body.push_back(ui::SizedBox::create({.height = 6}));
    body.push_back(std::move(tags));
  }
  // The row leaves out the exit address; the selected header is the place that includes it.
  const std::vector<std::string> meta = labels.meta({.ip = false});
  if (!meta.empty()) {
    body.push_back(ui::SizedBox::create({.height = 4}));
    body.push_back(VpnMetaLine::create({.texts = meta}));
  }
  for (const ui::WidgetPtr& notice : props.notices) {
    body.push_back(ui::SizedBox::create({.height = 8}));
    body.push_back(notice);
  }
  // Footers are added without a gap, unlike notices, so a footer that needs distance has to carry
  // its own padding.
  for (const ui::WidgetPtr& footer : props.footers) body.push_back(footer);
  // The callback keeps its own copy of the handler instead of pointing into this widget's props.
  // An unset handler is allowed: the gear is still drawn and a tap does nothing.
  const auto onSettings = props.onSettings;
  ui::WidgetPtr gear = gearButton(
      context, texts,
      [onSettings] {
        if (onSettings) onSettings();
      },
      "vpn-route-gear-" + id);
  ui::WidgetPtr column =
      ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(body)});
  // The settings button stands centred on the place line (the row's first line), its touch
  // target reaching above the row's text: the row's top padding is the button's, and the
  // mark and the body move down by the difference.
  const double gearTop = kRowTopPadding + kPlaceLineHeight / 2 - kGearSide / 2;
  // With the present sizes gearTop is 12 + 11 - 22 = 1 and this shift is 12 - 1 = 11. The text
  // thus starts 1 + 11 = 12 below the row's edge, and both the place line and the gear are centred
  // at 23. A touch target above 46 would make gearTop negative.
  const double bodyShift = kRowTopPadding - gearTop;
  ui::WidgetPtr row = ui::Row::create(
      {.crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {ui::Padding::create({.padding = ui::EdgeInsets::only({.top = bodyShift + 2}), .child = mark}),
                    ui::SizedBox::create({.width = 12}),
                    ui::Expanded::create(
                        {.child = ui::Padding::create({.padding = ui::EdgeInsets::only({.top = bodyShift}),
                                                       .child = column})}),
                    gear}});
  const ui::BoxDecoration divider{.border = ui::Border{.bottom = ui::BorderSide{.color = kDivider, .width = 1}}};
  // The insets are directional, so the gear changes sides in right-to-left languages. Its picture
  // lies 11 inside the touch target, which puts it 6 + 11 = 17 from the end edge, close to the 16
  // at the start.
  return ui::GestureDetector::create(
      {.key = keyOf("vpn-route-tile-" + id),
       .onTap = props.onTap,
       .behavior = ui::HitTestBehavior::opaque,
       .child = ui::Container::create({.padding = ui::EdgeInsetsDirectional::fromSTEB(16, gearTop, 6, kRowTopPadding),
                                       .decoration = divider,
                                       .child = row})});
}

// ---- meta line

std::string VpnMetaLine::joined(const std::vector<std::string>& texts) {
  // Each text is wrapped in isolates before joining, so {"a", "b"} gives isolated a, the dot with
  // its blanks, then isolated b. The dots stay outside the isolates and follow the direction of
  // the whole line.
  std::string out;
  for (const std::string& text : texts) {
    if (!out.empty()) out += "  ·  ";
    out += kFsi + text + kPdi;
  }
  return out;
}

ui::WidgetPtr VpnMetaLine::build(ui::BuildContext& context) const {
  if (props.texts.empty()) return ui::SizedBox::shrink();
  const ui::TextStyle style = vpnSheetText(kColor, 12.5);
  const ui::TextAlign align = props.centered ? ui::TextAlign::center : ui::TextAlign::start;
  // A single text needs neither isolates nor measuring, and it may wrap freely.
  if (props.texts.size() == 1) {
    return ui::Text::create({.data = props.texts.front(), .style = style, .textAlign = align});
  }
  // The builder runs during layout, after this method has returned, so it captures copies of what
  // it needs and does not refer to the props or the context.
  const std::vector<std::string> texts = props.texts;
  // Direction and text scale are handed to the painter so that the measured line matches the line
  // that will be drawn. Without media data the scale is taken as 1.
  const ui::TextDirection direction = ui::Directionality::of(context);
  const ui::MediaQueryData* media = ui::MediaQuery::maybeOf(context);
  const double scale = media ? media->textScaleFactor : 1.0;
  const bool centered = props.centered;
  return ui::LayoutBuilder::create(
      {.builder = [texts, style, align, direction, scale, centered](
                      ui::BuildContext&, const ui::BoxConstraints& constraints) -> ui::WidgetPtr {
        const std::string line = joined(texts);
        ui::TextPainter painter(ui::TextSpan{.text = line, .style = style}, direction);
        painter.setTextScaleFactor(scale);
        painter.setMaxLines(1);
        painter.layout(0, constraints.maxWidth);
        // The joined line is used when it fits on one line and its natural width is within the
        // space, with 0.01 allowed for rounding. At a maximum of 300, a width of 300.005 stays on
        // one line, while 300.5 is stacked.
        if (!painter.didExceedMaxLines() && painter.maxIntrinsicWidth() <= constraints.maxWidth + 0.01) {
          return ui::Text::create({.data = line, .style = style, .textAlign = align});
        }
        // Too wide for one line: each text gets a line of its own, without dots or isolates, and a
        // long one can still wrap. This avoids a break in the middle of a date or a label while
        // the parts would fit separately.
        ui::WidgetList lines;
        for (const std::string& text : texts)
          lines.push_back(ui::Text::create({.data = text, .style = style, .textAlign = align}));
        return ui::Column::create(
            {.mainAxisSize = ui::MainAxisSize::min,
             .crossAxisAlignment = centered ? ui::CrossAxisAlignment::center : ui::CrossAxisAlignment::start,
             .children = std::move(lines)});
      }});
}

// ---- state dot

ui::WidgetPtr VpnStateDot::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Connected wins if both flags are set; with neither, the route is merely selected. The text
  // below tests the flags in the same order, so colour and wording agree.
  const ui::Color color = props.connected    ? ui::Color(0xFF5BD1A0)
                          : props.connecting ? ui::Color(0xFFF6C177)
                                             : ui::Color(0xFF90CDF4);
  const std::string text = texts.tr(props.connected    ? "vpn_sheet_connected"
                                    : props.connecting ? "vpn_sheet_connecting"
                                                       : "vpn_sheet_selected");
  // The compact form stays on one line and ends in an ellipsis. It is made flexible in the row
  // below, since without a width limit from the row the ellipsis would not come into play.
  ui::WidgetPtr label =
      props.compact ? ui::Text::create({.key = keyOf("vpn-sheet-state-text"),
                                        .data = text,
                                        .style = vpnSheetText(color, 12.5, ui::FontWeight::w600),
                                        .maxLines = 1,
                                        .overflow = ui::TextOverflow::ellipsis})
                    : ui::Text::create({.data = text, .style = vpnSheetText(color, 12.5, ui::FontWeight::w600)});
  return ui::Row::create(
      {.key = props.key,
       .mainAxisSize = ui::MainAxisSize::min,
       .children = {
           ui::Container::create({.decoration = ui::BoxDecoration{.color = color, .shape = ui::BoxShape::circle},
                                  .width = 7,
                                  .height = 7}),
           ui::SizedBox::create({.width = 6}), props.compact ? ui::Flexible::create({.child = label}) : label}});
}

// ---- hiding while collapsed, the selected header: both redraw on every move of the sheet

namespace {

bool sheetCollapsed(const std::shared_ptr<ui::DraggableScrollableController>& controller, double collapsedSize) {
  return !controller || !controller->isAttached() || controller->size() <= collapsedSize + 0.005;
}

// Base for states that redraw whenever the sheet's controller notifies. It holds at most one
// subscription, and W's props must have a `sheetController`, which may be null.
template <class W>
class SheetFollowingState : public ui::State<W> {
 public:
  void initState() override { listen(this->widget().props.sheetController); }
  // The old controller is released before the new one is joined, because listen() overwrites the
  // stored id and the old listener could then no longer be removed. An unchanged controller keeps
  // its listener.
  void didUpdateWidget(const W& old) override {
    if (old.props.sheetController != this->widget().props.sheetController) {
      unlisten(old.props.sheetController);
      listen(this->widget().props.sheetController);
    }
  }
  // The listener captures `this`, so it must be gone before the state is destroyed; the controller
  // may outlive this widget.
  void dispose() override { unlisten(this->widget().props.sheetController); }

 private:
  void listen(const std::shared_ptr<ui::DraggableScrollableController>& controller) {
    if (!controller) return;
    // The id is kept for the later removal. The mounted test covers a notification that arrives
    // when the state is no longer in the tree.
    _listener = controller->addListener([this] {
      if (this->mounted()) this->setState();
    });
  }
  // Does nothing for a null controller or when no listener was added, and clears the id in either
  // case, so a repeated call is harmless.
  void unlisten(const std::shared_ptr<ui::DraggableScrollableController>& controller) {
    if (controller && _listener) controller->removeListener(*_listener);
    _listener.reset();
  }
  // Belongs to the controller that handed it out and must not be used to remove a listener from
  // another one.
  std::optional<ui::DraggableScrollableController::ListenerId> _listener;
};

// Shows its child while the sheet is open beyond the collapsed size. The child keeps its state
// while hidden, so it comes back as it was.
class HideWhenCollapsedState final : public SheetFollowingState<VpnHideWhenCollapsed> {
 public:
  ui::WidgetPtr build(ui::BuildContext&) override {
    const VpnHideWhenCollapsedProps& p = widget().props;
    // When switched off, the child is returned without the wrapper and the sheet's size has no
    // influence on it.
    if (!p.enabled) return p.child;
    return ui::Visibility::create(
        {.visible = !sheetCollapsed(p.sheetController, p.collapsedSize), .maintainState = true, .child = p.child});
  }
};

// Header of the selected route, or a prompt to pick one. It is rebuilt on each move of the sheet
// because the size of its heading depends on how far the sheet is open.
class SelectedHeaderState final : public SheetFollowingState<VpnSelectedHeader> {
 public:
  ui::WidgetPtr build(ui::BuildContext& context) override {
    const VpnSelectedHeaderProps& p = widget().props;
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    // The top gap is 12, or 8 when compact, or 4 when very compact as well; `veryCompact` has no
    // effect without `compact`.
    const double gap = p.compact ? (p.veryCompact ? 4 : 8) : 12;
    // Missing data and data without a selection end in the same prompt. Past that return a route
    // exists, so `p.data` is not null and is used below without further tests.
    const std::optional<VpnRoute> route = p.data ? p.data->selectedRoute() : std::nullopt;
    if (!route) {
      return ui::GestureDetector::create(
          {.onTap = p.onTap,
           .behavior = ui::HitTestBehavior::opaque,
           .child = ui::Padding::create(
               {.padding = ui::EdgeInsets::fromLTRB(16, gap + 8, 16, 12),
                .child = ui::Center::create(
                    {.child = ui::Text::create({.key = keyOf("vpn-sheet-a-pick"),
                                                .data = texts.tr("please_select_location"),
                                                .style = vpnSheetText(kPickColor, 16, ui::FontWeight::w600),
                                                .textAlign = ui::TextAlign::center})})})});
    }
    // Built anew each time with the current clock, so the days left and the trial tag are up to
    // date after a redraw. This also runs on each move of the sheet, so the constructor should
    // stay cheap.
    const auto labels = std::make_shared<const VpnRouteLabels>(*route, texts, wallNow());
    const ServiceLocationLabel location = vpnServiceLabel(*route->service, texts);
    const bool narrow = ui::MediaQuery::sizeOf(context).width < 420;
    // The margin here is 0.02, wider than the 0.005 used for hiding. With a collapsed size of 0.2,
    // at 0.21 the hidden parts are already visible while the heading still has its large size.
    const bool expanded =
        p.sheetController && p.sheetController->isAttached() && p.sheetController->size() > p.collapsedSize + 0.02;
    // The heading is 24, or 20 when compact or narrower than 420, and loses 2 once the sheet is
    // expanded. The flag keeps headingSize + 6, so it stays at 30 or 26 while the text changes.
    const double headingSize = p.compact || narrow ? 20 : 24;
    ui::WidgetList column;
    // The heading: flag and place, larger while the sheet is collapsed on a wide screen.
    column.push_back(ui::GestureDetector::create(
        {.key = keyOf(p.headingKey),
         .onTap = p.onTap,
         .child = ui::Row::create(
             {.mainAxisSize = ui::MainAxisSize::min,
              .children = {
                  ServicePlaceFlag::create(
                      {.countryCode = location.flagCode, .placeName = location.title, .size = headingSize + 6}),
                  ui::SizedBox::create({.width = 10}),
                  ui::Flexible::create(
                      {.child = ui::Text::create(
                           {.data = labels->exit().title(),
                            .style = vpnSheetText(KorvelPalette::white, expanded ? headingSize - 2 : headingSize,
                                                  ui::FontWeight::w700),
                            .textAlign = ui::TextAlign::center})})}})}));
    if (route->splitExits || labels->hasTag("split")) {
      column.push_back(ui::SizedBox::create({.height = 6}));
      column.push_back(VpnSplitBadgeRow::create({.exits = route->splitExits, .centered = true}));
    }
    // State, tags and meta text share one centred Wrap, so they flow onto further lines as the
    // width shrinks. The state dot comes first and is present even when there is nothing else to
    // tell.
    ui::WidgetList facts{VpnStateDot::create(
        {.key = keyOf("vpn-sheet-state"), .connected = p.data->connected, .connecting = p.data->connecting})};
    for (const VpnTag& tag : tagsWithout(labels->tags(), "split"))
      facts.push_back(chip(tag.text, tag.color, "vpn-tag-" + tag.code));
    // Here the exit address is included and the service's own label is left out, the reverse of
    // the list row.
    const std::vector<std::string> meta = labels->meta({.withLabel = false});
    if (!meta.empty()) {
      // One text goes in plain; several are joined with isolates, as in VpnMetaLine. No width is
      // measured here, since the surrounding Wrap gives the text a line of its own when needed.
      facts.push_back(ui::Text::create({.data = meta.size() == 1 ? meta.front() : VpnMetaLine::joined(meta),
                                        .style = vpnSheetText(VpnMetaLine::kColor, 12.5),
                                        .textAlign = ui::TextAlign::center}));
    }
    column.push_back(ui::SizedBox::create({.height = 6}));
    column.push_back(ui::Wrap::create({.alignment = ui::WrapAlignment::center,
                                       .spacing = 8,
                                       .runSpacing = 4,
                                       .crossAxisAlignment = ui::WrapCrossAlignment::center,
                                       .children = std::move(facts)}));
    for (const ui::WidgetPtr& notice : p.data->noticesFor(*route)) {
      column.push_back(ui::SizedBox::create({.height = 8}));
      column.push_back(notice);
    }
    // The gear's callback holds its own shared pointers to the data and the service, so both stay
    // alive as long as the button does, and a tap opens the settings of the service that was shown
    // when it was built.
    const std::shared_ptr<const VpnSheetData> data = p.data;
    const ActiveServicePtr service = route->service;
    ui::WidgetPtr gear = gearButton(
        context, texts,
        [data, service] {
          if (data->onSettings) data->onSettings(service);
        },
        "vpn-sheet-active-gear");
    ui::WidgetPtr body = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min, .children = std::move(column)});
    // The gear lies over the body's top end corner. The 48 on each side is more than its 44 width,
    // so the heading cannot run beneath it, and equal sides keep the heading centred.
    return ui::Stack::create(
        {.children = {ui::Padding::create({.padding = ui::EdgeInsets::fromLTRB(48, gap, 48, 8), .child = body}),
                      ui::PositionedDirectional::create({.top = 0, .end = 0, .child = gear})}});
  }
};

}  // namespace

std::shared_ptr<ui::StateBase> VpnHideWhenCollapsed::createState() const {
  return std::make_shared<HideWhenCollapsedState>();
}
std::shared_ptr<ui::StateBase> VpnSelectedHeader::createState() const {
  return std::make_shared<SelectedHeaderState>();
}

// ---- company bundle line

std::pair<std::string, std::optional<std::string>> CorporateBundleLine::textsOf(
    const CorporateBundle& bundle, const ActiveServiceList& members, const toolkit::l10n::Localizations& texts) {
  // The name is trimmed first, so one made of blanks alone gets the general chip text instead of a
  // named chip with nothing in it.
  const std::string name(text::trimUnicodeSpace(bundle.name));
  const std::string chipText = name.empty() ? texts.tr("corporate_bundle_chip")
                                            : texts.tr("corporate_bundle_chip_named", {{"name", name}});
  // Without members there is no second line at all, and build() then leaves out its gap too.
  if (members.empty()) return {chipText, std::nullopt};
  std::string line = texts.tr("corporate_bundle_exits") + ": ";
  bool first = true;
  for (const ActiveServicePtr& member : members) {
    const VpnPlace place = vpnPlaceOf(*member, texts);
    // A member is named by its city, or by the place's name when it has no city, followed by its
    // own label if that is not blank. A Berlin exit labelled "work" and a city-less exit in France
    // give "Berlin · work, France" after the heading.
    std::string part = place.city.value_or(place.name);
    const std::string label(text::trimUnicodeSpace(member->label()));
    if (!label.empty()) part += " · " + label;
    line += (first ? "" : ", ") + part;
    first = false;
  }
  return {chipText, line};
}

ui::WidgetPtr CorporateBundleLine::build(ui::BuildContext& context) const {
  const auto [chipText, line] = textsOf(props.bundle, props.members, ui::Localizations::of(context));
  ui::WidgetList column{ui::Align::create({.alignment = ui::AlignmentDirectional::centerStart,
                                           .child = chip(chipText, kBundleGreen, "vpn-tag-corporate-bundle")})};
  // The line of exits has no limit on its length and wraps under the chip, so a bundle with many
  // members makes the block taller instead of being cut.
  if (line) {
    column.push_back(ui::SizedBox::create({.height = 4}));
    column.push_back(ui::Text::create({.data = *line, .style = vpnSheetText(VpnMetaLine::kColor, 12.5)}));
  }
  return ui::Padding::create({.key = keyOf("vpn-corporate-bundle-" + props.bundle.entryServiceId),
                              .padding = ui::EdgeInsets::only({.top = 6}),
                              .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                           .children = std::move(column)})});
}

}  // namespace korvel::app

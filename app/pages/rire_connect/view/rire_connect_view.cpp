// The page frame: the top bar, the width classes and what the body shows; the service
// selector, the feedback banner, the error card and the two paid layouts.

#include "app/pages/rire_connect/view/rire_connect_view.h"

#include <utility>

#include "app/models/service_location_label.h"
#include "app/pages/rire_connect/view/rire_view_kit.h"
#include "app/pages/rire_connect/view/rire_view_values.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/pressable.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app::rire_connect {

namespace {

ui::WidgetPtr spinner() {
  return ui::Padding::create({.padding = ui::EdgeInsets::only({.top = 80}),
                              .child = ui::Align::create({.alignment = ui::Alignment::topCenter,
                                                          .child = ui::CircularProgressIndicator::create(
                                                              {.key = key("rire-loading"), .color = Colors::blue})})});
}

// Cards one above the other, `spacing` apart.
ui::WidgetPtr stack(ui::WidgetList cards, double spacing) {
  ui::WidgetList children;
  for (ui::WidgetPtr& c : cards) {
    if (!c) continue;
    if (!children.empty()) children.push_back(gap(spacing));
    children.push_back(std::move(c));
  }
  return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)});
}

ui::WidgetPtr body(Page& page, ui::BuildContext& context, double width) {
  const RireLayout layout = rireLayoutFor(width);
  const bool wide = layout == RireLayout::wide;
  const bool compact = layout == RireLayout::compact;
  ui::WidgetList parts;
  if (page._candidateServices.size() > 1) parts.push_back(buildServiceSelector(page, context, compact));
  if (page._status) parts.push_back(buildFeedbackBanner(page));
  if (page._loading) {
    parts.push_back(spinner());
  } else if (page._free) {
    parts.push_back(buildFreePaywallContent(page, wide));
  } else if (!page._link) {
    parts.push_back(buildErrorRetryCard(page));
  } else if (wide) {
    parts.push_back(buildDesktopPaidLayout(page, context, *page._link));
  } else {
    parts.push_back(buildMobilePaidLayout(page, context, *page._link, compact));
  }
  return ui::SingleChildScrollView::create(
      {.key = key("rire-connect-scroll"),
       .padding = ui::EdgeInsets::fromLTRB(16, 8, 16, 32),
       .child = ui::Align::create(
           {.alignment = ui::Alignment::topCenter,
            .child = ui::ConstrainedBox::create({.constraints = ui::BoxConstraints{.maxWidth = wide ? 1080.0 : 620.0},
                                                 .child = stack(std::move(parts), 12)})})});
}

}  // namespace

ui::WidgetPtr buildPage(Page& page, ui::BuildContext&) {
  const std::string title = page.text("rire_nav_title");
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  return PrimaryBackground::create(
      {.key = key(RireConnectPage::kPageKey),
       .child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {KorvelAppBar::create({.title = AppBarTitleText::create({.text = title})}),
                         ui::Expanded::create({.child = ui::LayoutBuilder::create(
                                                   {.builder = [weak](ui::BuildContext& inner, const ui::BoxConstraints& c) -> ui::WidgetPtr {
                                                      Page::Self me = Page::mountedPage(weak);
                                                      if (!me) return ui::SizedBox::create({});
                                                      return body(*me, inner, c.maxWidth);
                                                    }})})}})});
}

ui::WidgetPtr buildServiceSelector(Page& page, ui::BuildContext& context, bool compact) {
  const std::vector<ServiceLocationLabel> labels =
      serviceLocationLabels(page._candidateServices, ui::Localizations::of(context).languageCode());
  ui::WidgetList pills;
  for (std::size_t i = 0; i < page._candidateServices.size(); ++i) {
    const std::string id = page._candidateServices[i]->id();
    const bool selected = page._selectedServiceId == id;
    const std::string text = i < labels.size() ? labels[i].title : id;
    if (!pills.empty()) pills.push_back(hgap(8));
    ui::WidgetPtr face = ui::Container::create(
        {.key = key("rire-service-pill-" + id),
         .padding = ui::EdgeInsets::symmetric({.horizontal = compact ? 10.0 : 14.0, .vertical = compact ? 6.0 : 9.0}),
         .decoration = ui::BoxDecoration{.color = selected ? Colors::blue.withAlpha(0x33) : Colors::card,
                                         .border = ui::Border::all({.color = selected ? Colors::blue : Colors::border}),
                                         .borderRadius = ui::BorderRadius::circular(999)},
         .child = label(text, style(compact ? 12 : 14, selected ? Colors::text : Colors::muted, ui::FontWeight::w600))});
    pills.push_back(pressable({.onPressed = page.action([id](Page& p) { p._selectService(id); }), .ringRadius = 999},
                              std::move(face)));
  }
  return ui::SingleChildScrollView::create(
      {.key = key("rire-service-selector"),
       .scrollDirection = ui::Axis::horizontal,
       .child = ui::Row::create({.children = std::move(pills)})});
}

ui::WidgetPtr buildFeedbackBanner(Page& page) {
  const bool error = page._statusIsError;
  const ui::Color color = error ? Colors::red : Colors::green;
  return ui::Container::create(
      {.key = key("rire-feedback-banner"),
       .padding = ui::EdgeInsets::all(12),
       .decoration = ui::BoxDecoration{.color = color.withAlpha(0x26),
                                       .border = ui::Border::all({.color = color.withAlpha(0x66)}),
                                       .borderRadius = ui::BorderRadius::circular(12)},
       .child = ui::Row::create(
           {.children = {ui::Icon::create({.icon = error ? AppIcons::errorOutline : AppIcons::checkCircle, .size = 20, .color = color}),
                         hgap(10),
                         ui::Expanded::create({.child = label(page._status.value_or(""), style(14), key("rire-feedback-text"))})}})});
}

ui::WidgetPtr buildErrorRetryCard(Page& page) {
  const std::string message = page._status.value_or(page.text("unexpected_error"));
  return card(key("rire-error-card"), false,
              {ui::Text::create({.key = key("rire-error-text"),
                                 .data = message,
                                 .style = style(15, Colors::text, ui::FontWeight::w500),
                                 .textAlign = ui::TextAlign::center}),
               gap(14),
               ui::Align::create({.child = secondaryButton(key("rire-retry-button"),
                                                           ui::Icon::create({.icon = Glyphs::refresh, .size = 18, .color = Colors::text}),
                                                           page.text("pe_retry"), false, false,
                                                           page.action([](Page& p) { p._loadInitial(); }))})});
}

ui::WidgetPtr buildMobilePaidLayout(Page& page, ui::BuildContext& context, const RireSubLink& link, bool compact) {
  ui::WidgetList cards;
  cards.push_back(buildHeroProfileCard(page, link, true, false, compact));
  cards.push_back(link.multiRouteX2 ? buildRoutesMatrixCard(page, link, true) : buildSingleLocationCard(page, context, true));
  if (upgradeOffered(link)) cards.push_back(buildUpgradeX2Card(page, true));
  cards.push_back(buildDevicesCard(page, link, true));
  cards.push_back(buildRotateAndCompatibilityCard(page, link, true));
  return stack(std::move(cards), 10);
}

ui::WidgetPtr buildDesktopPaidLayout(Page& page, ui::BuildContext& context, const RireSubLink& link) {
  ui::WidgetList left;
  left.push_back(buildHeroProfileCard(page, link, false, true));
  left.push_back(link.multiRouteX2 ? buildRoutesMatrixCard(page, link, false) : buildSingleLocationCard(page, context, false));
  if (upgradeOffered(link)) left.push_back(buildUpgradeX2Card(page, false));
  ui::WidgetList right{buildDevicesCard(page, link, false), buildRotateAndCompatibilityCard(page, link, false)};
  return ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                          .children = {ui::Expanded::create({.flex = 11, .child = stack(std::move(left), 16)}), hgap(20),
                                       ui::Expanded::create({.flex = 9, .child = stack(std::move(right), 16)})}});
}

}  // namespace korvel::app::rire_connect

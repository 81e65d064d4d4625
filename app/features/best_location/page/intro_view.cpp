#include "app/features/best_location/page/intro_view.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "app/features/best_location/page/earlier_results.h"
#include "app/features/best_location/page/home_direct.h"
#include "app/features/best_location/page/page_parts.h"
#include "app/features/best_location/pair/location_flag.h"
#include "app/features/best_location/pair/location_texts.h"
#include "app/features/best_location/picker/location_rtt_label.h"
#include "app/widgets/buttons.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/upper_case.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_size.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app::best_location_page {

namespace ui = toolkit::ui;
using toolkit::l10n::Localizations;
using namespace std::chrono_literals;

namespace {

struct ModeCardFace {
  BestLocationMode mode;
  const char* key;
  const char* title;
  const char* body;
  ui::IconData icon;
};

ui::WidgetPtr modeCard(detail::BestLocationPageState& page, const ModeCardFace& face, const Localizations& texts) {
  const bool selected = page.mode() == face.mode;
  const ui::WidgetPtr iconBox = ui::Container::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .decoration = ui::BoxDecoration{.color = selected ? KorvelPalette::accent : KorvelPalette::darkSurface,
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(10))},
       .width = 40,
       .height = 40,
       .child = ui::Icon::create(
           {.icon = face.icon, .size = 22, .color = selected ? KorvelPalette::white : KorvelPalette::caption})});
  const ui::WidgetPtr mark = ui::Container::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .decoration = ui::BoxDecoration{.color = selected ? std::optional(KorvelPalette::accent) : std::nullopt,
                                       .border = ui::Border::all(ui::BorderSide{
                                           .color = selected ? KorvelPalette::accent : KorvelPalette::muted, .width = 1.6}),
                                       .shape = ui::BoxShape::circle},
       .width = 22,
       .height = 22,
       .child = selected ? ui::Icon::create({.icon = icons::check, .size = 14, .color = KorvelPalette::white}) : nullptr});
  const BestLocationMode mode = face.mode;
  return ui::GestureDetector::create(
      {.key = pageKey(face.key),
       .onTap = [&page, mode] { page.setMode(mode); },
       .child = ui::AnimatedContainer::create(
           {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
            .decoration = selected ? cardDecoration(KorvelPalette::accent, 1.6, KorvelPalette::accent.withOpacity(0.14))
                                   : cardDecoration(),
            .duration = 160ms,
            .child = ui::Row::create(
                {.children = {iconBox, hgap(12),
                              ui::Expanded::create({.child = ui::Column::create(
                                                        {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                         .children = {pageText(texts.tr(face.title),
                                                                               {.size = 15, .weight = ui::FontWeight::w700}),
                                                                      gap(3),
                                                                      pageText(texts.tr(face.body),
                                                                               {.size = 12, .color = KorvelPalette::muted})}})}),
                              hgap(8), mark}})})});
}

ui::WidgetPtr fullSpeedOption(detail::BestLocationPageState& page, const Localizations& texts) {
  BestLocationController& controller = page.controller();
  const bool inFlight = controller.running().has_value();
  std::function<void(bool)> onChanged;
  if (!inFlight) {
    std::shared_ptr<BestLocationController> kept = page.controllerPtr();
    onChanged = [kept](bool value) { kept->setFullCheck(value); };
  }
  return ui::Container::create(
      {.decoration = cardDecoration(),
       .child = ui::CheckboxListTile::create(
           {.key = pageKey(BestLocationPage::kFullSpeedKey),
            .title = pageText(texts.tr("speed_option"), {.size = 15, .weight = ui::FontWeight::w600}),
            .subtitle = pageText(texts.tr("speed_option_body"), {.size = 12, .color = KorvelPalette::muted}),
            .value = controller.fullCheck(),
            .onChanged = std::move(onChanged),
            .activeColor = KorvelPalette::accent})});
}

ui::WidgetPtr earlierCard(const std::vector<EarlierResult>& rows, const Localizations& texts, const std::string& language) {
  ui::WidgetList children = {pageText(upperCased(texts.tr("best_location_earlier_title"), language),
                                      {.size = 11, .color = KorvelPalette::muted, .weight = ui::FontWeight::w700}),
                             gap(6)};
  for (const EarlierResult& row : rows) {
    const LocationLatency location{row.country, row.package, std::nullopt, std::nullopt, std::nullopt};
    children.push_back(ui::Padding::create(
        {.key = pageKey(BestLocationPage::kEarlierRowKeyPrefix + row.package.id),
         .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 5})),
         .child = ui::Row::create(
             {.children = {LocationFlag::create({.code = row.country.flag, .size = 20}), hgap(10),
                           ui::Expanded::create({.child = pageText(locationLabel(location, language),
                                                                   {.size = 13, .maxLines = 1})}),
                           hgap(8), LocationRttLabel::create({.rtt = row.rtt})}})}));
  }
  return card(ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)}),
              pageKey(BestLocationPage::kEarlierKey));
}

ui::WidgetPtr point(ui::IconData icon, std::string text) {
  return ui::Padding::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 5})),
       .child = ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                 .children = {ui::Icon::create({.icon = icon, .size = 18, .color = KorvelPalette::caption}),
                                              hgap(10),
                                              ui::Expanded::create({.child = pageText(std::move(text), {.size = 13})})}})});
}

ui::WidgetPtr diagramExit(std::optional<std::string> flag, std::string name, std::string what) {
  return ui::Padding::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsetsDirectional{10, 4, 0, 4}),
       .child = ui::Row::create(
           {.children = {ui::Container::create({.color = KorvelPalette::muted, .width = 12, .height = 1.5}), hgap(6),
                         LocationFlag::create({.code = std::move(flag), .size = 16}), hgap(8),
                         pageText(std::move(name), {.size = 13, .weight = ui::FontWeight::w700}), hgap(6),
                         ui::Expanded::create({.child = pageText(std::move(what), {.size = 12,
                                                                                   .color = KorvelPalette::muted,
                                                                                   .maxLines = 1})})}})});
}

ui::WidgetPtr diagramNode(ui::IconData icon, std::string label, ui::Color color) {
  return ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                          .children = {ui::Icon::create({.icon = icon, .size = 18, .color = color}), hgap(4),
                                       pageText(std::move(label), {.size = 13, .color = color, .weight = ui::FontWeight::w600})}});
}

ui::WidgetPtr routeDiagram(detail::BestLocationPageState& page, ui::BuildContext& context, const Localizations& texts) {
  ui::WidgetList exits = {
      diagramExit("nl", texts.tr("best_location_diagram_exit1"), texts.tr("best_location_diagram_exit1_what")),
      diagramExit("us", texts.tr("best_location_diagram_exit2"), texts.tr("best_location_diagram_exit2_what")),
  };
  const std::optional<DirectCountry> home = page.home();
  if (page.homeDirect() && home) {
    exits.push_back(diagramExit(home->code, texts.tr("best_location_diagram_direct"),
                                texts.tr("best_location_diagram_direct_what", {{"country", home->name}})));
  }
  const bool rtl = ui::Directionality::of(context) == ui::TextDirection::rtl;
  return ui::Column::create(
      {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
       .children = {
           ui::Row::create({.children = {diagramNode(icons::devices, texts.tr("best_location_diagram_you"), KorvelPalette::white),
                                         hgap(6),
                                         ui::Icon::create({.icon = rtl ? icons::arrowBack : icons::arrow,
                                                           .size = 16,
                                                           .color = KorvelPalette::muted}),
                                         hgap(6),
                                         diagramNode(icons::entry, texts.tr("best_location_diagram_entry"), kGreen),
                                         hgap(8),
                                         ui::Expanded::create({.child = pageText(texts.tr("best_location_diagram_entry_hint"),
                                                                                 {.size = 11,
                                                                                  .color = KorvelPalette::muted,
                                                                                  .maxLines = 2})})}}),
           ui::Padding::create(
               {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsetsDirectional{60, 4, 0, 0}),
                .child = ui::Container::create(
                    {.decoration = ui::BoxDecoration{.border = ui::Border{
                                                         .right = rtl ? ui::BorderSide{.color = KorvelPalette::muted, .width = 1.5}
                                                                      : ui::BorderSide::none(),
                                                         .left = rtl ? ui::BorderSide::none()
                                                                     : ui::BorderSide{.color = KorvelPalette::muted, .width = 1.5}}},
                     .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                  .children = std::move(exits)})})})}});
}

ui::WidgetPtr benefitsCard(detail::BestLocationPageState& page, ui::BuildContext& context, const Localizations& texts) {
  const bool pair = page.mode() == BestLocationMode::entryAndExit;
  ui::WidgetList children;
  if (pair) {
    children = {routeDiagram(page, context, texts), gap(10), ui::Container::create({.color = kNeutralBorder, .height = 1}),
                gap(8), point(icons::split, texts.tr("best_location_why_split")),
                point(icons::globe, texts.tr("best_location_why_exits"))};
  } else {
    children = {pageText(texts.tr("best_location_benefits_title"), {.size = 15, .weight = ui::FontWeight::w700}), gap(6),
                point(icons::speed, texts.tr("best_location_why_fast"))};
  }
  children.push_back(point(icons::family, texts.tr(pair ? "best_location_why_family_pair" : "best_location_why_family")));
  children.push_back(point(icons::devices, texts.tr("best_location_why_devices")));
  children.push_back(point(icons::sync, texts.tr("best_location_why_change")));
  return ui::AnimatedSize::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::topCenter),
       .duration = 220ms,
       .child = card(ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                         .children = std::move(children)}),
                     pageKey(BestLocationPage::kBenefitsKey))});
}

}  // namespace

ui::WidgetPtr setupStatusLine(detail::BestLocationPageState& page, const Localizations& texts) {
  if (!page.setupFailed()) {
    return ui::Row::create(
        {.key = pageKey(BestLocationPage::kPreparingKey),
         .mainAxisAlignment = ui::MainAxisAlignment::center,
         .children = {ui::CircularProgressIndicator::create({.color = KorvelPalette::caption, .strokeWidth = 2, .size = 16}),
                      hgap(10), pageText(texts.tr("best_location_preparing"), {.size = 13, .color = KorvelPalette::muted})}});
  }
  const BestLocationController* controller = &page.controller();
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  auto stillFailed = [weak, controller] {
    auto self = std::static_pointer_cast<detail::BestLocationPageState>(weak.lock());
    return self && self->mounted() && self->setupFailed() && self->showsController(controller) &&
           controller->isCurrent();
  };
  const ui::WidgetPtr failure = NoticeImpression::create(
      {.reason = "best_location_setup_failed",
       .severity = "error",
       .presentation = "inline",
       .screen = "BestLocationPage",
       .identity = "best_location_setup_failed#" + std::to_string(page.setupGeneration()),
       .isStillCurrent = stillFailed,
       .child = pageText(texts.tr("services_invalid_response"),
                         {.size = 13, .color = KorvelPalette::warning, .align = ui::TextAlign::center})});
  return ui::Column::create(
      {.key = pageKey(BestLocationPage::kPreparingKey),
       .crossAxisAlignment = ui::CrossAxisAlignment::center,
       .children = {failure, gap(4),
                    TriplyTextButton::create({.key = pageKey(BestLocationPage::kSetupRetryKey),
                                              .label = texts.tr("try_again"),
                                              .onPressed = [&page] { page.retrySetup(); }})}});
}

ui::WidgetPtr introView(detail::BestLocationPageState& page, ui::BuildContext& context, const Localizations& texts) {
  BestLocationController& controller = page.controller();
  ui::WidgetList children = {
      pageText(texts.tr("best_location_choose_title"), {.size = 22, .weight = ui::FontWeight::w700}),
      gap(14),
      modeCard(page,
               {BestLocationMode::single, BestLocationPage::kModeSingleKey, "best_location_mode_single",
                "best_location_mode_single_body", icons::bolt},
               texts),
      gap(10),
      modeCard(page,
               {BestLocationMode::entryAndExit, BestLocationPage::kModePairKey, "best_location_mode_pair",
                "best_location_mode_pair_body", icons::forkRoute},
               texts),
      gap(10),
      fullSpeedOption(page, texts),
  };
  const std::vector<EarlierResult> earlier = earlierResults(controller.countries());
  if (!earlier.empty()) {
    children.push_back(gap(12));
    children.push_back(earlierCard(earlier, texts, page.language()));
  }
  if (page.preparing()) {
    children.push_back(gap(12));
    children.push_back(setupStatusLine(page, texts));
  }
  if (const std::optional<DirectCountry> home = page.home()) {
    children.push_back(gap(12));
    children.push_back(homeDirectCard(page, *home, texts));
  }
  children.push_back(gap(12));
  children.push_back(benefitsCard(page, context, texts));
  children.push_back(gap(18));
  std::string label;
  if (controller.running()) {
    label = texts.tr("speed_stopping");
  } else {
    label = texts.tr(controller.fullCheck() ? "speed_start" : "best_location_start");
  }
  children.push_back(primaryButton(BestLocationPage::kStartKey, std::move(label), [&page] { page.start(true); }));
  children.push_back(gap(8));
  children.push_back(pageText(texts.tr("best_location_start_hint"),
                              {.size = 12, .color = KorvelPalette::muted, .align = ui::TextAlign::center}));
  return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)});
}

}  // namespace korvel::app::best_location_page

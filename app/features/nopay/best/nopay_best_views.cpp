// The views of the test drive's best-location page, one per controller phase, and its rows.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/features/best_location/page/page_parts.h"
#include "app/features/best_location/page/speed_figures.h"
#include "app/features/best_location/pair/location_flag.h"
#include "app/features/best_location/pair/location_texts.h"
#include "app/features/nopay/best/nopay_best_page_state.h"
#include "app/features/nopay/best/nopay_best_rules.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_switcher.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;
using namespace best_location_page;
using toolkit::l10n::Localizations;
using Page = NopayBestLocationPage;

namespace {

constexpr std::chrono::milliseconds kPhaseFade{240};
// On a wide window the body keeps a readable width, centred.
constexpr double kMaxBodyWidth = 560;

ui::WidgetPtr title(std::string text) { return pageText(std::move(text), {.size = 22, .weight = ui::FontWeight::w700}); }
ui::WidgetPtr muted(std::string text, ui::KeyRef key = nullptr) {
  return pageText(std::move(text), {.size = 13, .color = KorvelPalette::muted}, std::move(key));
}
ui::WidgetPtr column(ui::WidgetList children) {
  return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)});
}
ui::WidgetPtr textButton(const char* key, std::string label, std::function<void()> onPressed) {
  return ui::Align::create({.alignment = ui::AlignmentGeometry(ui::Alignment::center),
                            .child = TriplyTextButton::create(
                                {.key = pageKey(key), .label = std::move(label), .onPressed = std::move(onPressed)})});
}
ui::WidgetPtr bar(std::optional<double> value) {
  return ui::LinearProgressIndicator::create(
      {.value = value, .color = KorvelPalette::accent, .backgroundColor = KorvelPalette::darkSurface, .minHeight = 6});
}

struct RowLook {
  bool fastest = false;
  bool current = false;
  bool selected = false;
  std::function<void()> onTap;
};

ui::WidgetPtr locationRowOf(const NopayBestPageState& page, const LocationLatency& entry, const Localizations& texts,
                            RowLook look) {
  const std::string country = nopayCountryName(entry.country, page.language());
  const std::string city = nopayCityName(entry.package, page.language());
  ui::WidgetList names = {pageText(country, {.size = 15, .weight = ui::FontWeight::w600, .maxLines = 1})};
  if (!city.empty() && city != country) names.push_back(muted(city));
  ui::WidgetList badges;
  if (look.fastest) badges.push_back(badge(texts.tr("best_location_fastest"), kGreen));
  if (look.current) {
    if (!badges.empty()) badges.push_back(hgap(6));
    badges.push_back(badge(texts.tr("nopay.loc.current"), KorvelPalette::accent));
  }
  if (!badges.empty()) {
    names.push_back(gap(4));
    names.push_back(ui::Row::create({.children = std::move(badges)}));
  }
  ui::WidgetList right = {pageText(latencyText(entry, texts),
                                   {.size = 14, .color = latencyColour(entry), .weight = ui::FontWeight::w700})};
  if (entry.download) {
    if (std::optional<double> mbps = entry.download->mbps()) {
      right.push_back(pageText(oneDecimal(*mbps) + " " + texts.tr("speed_unit"), {.size = 12, .color = kGreen}));
    } else {
      right.push_back(muted(texts.tr("speed_unavailable")));
    }
  }
  ui::WidgetPtr row = ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(12)),
       .decoration = look.selected ? cardDecoration(KorvelPalette::accent, 1.6, KorvelPalette::accent.withOpacity(0.14))
                                   : cardDecoration(),
       .child = ui::Row::create(
           {.children = {LocationFlag::create({.code = entry.country.flag, .size = 24}), hgap(12),
                         ui::Expanded::create({.child = ui::Column::create(
                                                   {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                    .children = std::move(names)})}),
                         hgap(8),
                         ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::end,
                                             .children = std::move(right)})}})});
  return ui::Padding::create(
      {.key = pageKey(Page::kRowKeyPrefix + entry.package.id),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 4})),
       .child = look.onTap ? ui::GestureDetector::create({.onTap = std::move(look.onTap), .child = row}) : row});
}

ui::WidgetPtr introView(NopayBestPageState& page, const Localizations& texts) {
  BestLocationController& c = page.controller();
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  auto with = [weak](auto action) {
    return [weak, action](auto&&... args) {
      if (auto self = std::static_pointer_cast<NopayBestPageState>(weak.lock()); self && self->mounted())
        action(*self, std::forward<decltype(args)>(args)...);
    };
  };
  ui::WidgetList children = {
      title(texts.tr("nopay.loc.best_title")), gap(8),
      muted(texts.tr("nopay.loc.best_body", {{"count", std::to_string(nopayMeasurableCities(c.countries()))}})),
      gap(14)};
  ui::WidgetList strip;
  for (const VpnCountry& country : c.countries()) {
    std::string name = nopayCountryName(country, page.language());
    const std::size_t cities = country.cities().size();
    if (cities > 1) name += " · " + std::to_string(cities);
    ui::WidgetList parts;
    if (LocationFlag::create({.code = country.flag})->showsFlag()) {
      parts.push_back(LocationFlag::create({.code = country.flag, .size = 20}));
      parts.push_back(hgap(10));
    }
    parts.push_back(ui::Expanded::create({.child = pageText(std::move(name), {.size = 14, .maxLines = 1})}));
    strip.push_back(ui::Padding::create({.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 4})),
                                         .child = ui::Row::create({.children = std::move(parts)})}));
  }
  children.push_back(card(column(std::move(strip))));
  children.push_back(gap(14));
  std::function<void(bool)> onFullCheck;
  if (!c.running()) onFullCheck = with([](NopayBestPageState& s, bool on) { s.controller().setFullCheck(on); });
  children.push_back(ui::Container::create(
      {.decoration = cardDecoration(),
       .child = ui::CheckboxListTile::create(
           {.key = pageKey(Page::kFullSpeedKey),
            .title = pageText(texts.tr("nopay.loc.speed_option"), {.size = 15, .weight = ui::FontWeight::w600}),
            .subtitle = muted(texts.tr("nopay.loc.speed_body")),
            .value = c.fullCheck(),
            .onChanged = std::move(onFullCheck),
            .activeColor = KorvelPalette::accent})}));
  children.push_back(gap(18));
  children.push_back(primaryButton(Page::kStartKey, texts.tr(c.fullCheck() ? "speed_start" : "best_location_start"),
                                   with([](NopayBestPageState& s) { s.start(true); })));
  children.push_back(gap(10));
  children.push_back(muted(texts.tr("best_location_start_hint")));
  if (std::optional<std::string> hint = page.source().hint(texts)) {
    children.push_back(gap(8));
    children.push_back(muted(*hint, pageKey(Page::kSwitchesKey)));
  }
  return column(std::move(children));
}

ui::WidgetPtr measuringView(NopayBestPageState& page, const Localizations& texts) {
  BestLocationController& c = page.controller();
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  auto cancel = [weak] {
    if (auto self = std::static_pointer_cast<NopayBestPageState>(weak.lock()); self && self->mounted()) self->cancel();
  };
  if (const std::optional<DownloadStage> stage = c.downloadStage()) {
    ui::WidgetList children = {title(texts.tr("speed_title")), gap(6), muted(texts.tr("nopay.loc.speed_scope")), gap(14)};
    if (const std::optional<LocationLatency>& entry = c.downloadEntry())
      children.push_back(locationRowOf(page, *entry, texts, {}));
    ui::WidgetList panel = {pageText(texts.tr(std::string("speed_") + downloadStageName(*stage)), {.size = 14})};
    panel.push_back(gap(8));
    if (*stage == DownloadStage::downloading) {
      panel.push_back(pageText(mbpsText(c.downloadBytes(), c.downloadElapsed()) + " " + texts.tr("speed_unit"),
                               {.size = 26, .color = kGreen, .weight = ui::FontWeight::w700}));
    } else {
      panel.push_back(ui::Row::create(
          {.children = {ui::CircularProgressIndicator::create({.color = KorvelPalette::caption, .strokeWidth = 2, .size = 16})}}));
    }
    children.push_back(gap(10));
    children.push_back(card(column(std::move(panel))));
    children.push_back(gap(10));
    children.push_back(muted(texts.tr("speed_locations", {{"done", std::to_string(c.speedDone())},
                                                          {"total", std::to_string(c.speedPlanned())}})));
    children.push_back(gap(10));
    children.push_back(textButton(Page::kCancelSpeedKey, texts.tr("speed_cancel"), cancel));
    return column(std::move(children));
  }
  const int done = c.completed();
  const int total = c.locations();
  ui::WidgetList children = {
      title(texts.tr("best_location_measuring")), gap(8),
      muted(texts.tr("best_location_progress", {{"done", std::to_string(done)}, {"total", std::to_string(total)}})),
      gap(8), bar(total > 0 ? std::optional<double>(progressValue(done, total)) : std::nullopt), gap(14)};
  std::vector<LocationLatency> sorted = c.results();
  std::stable_sort(sorted.begin(), sorted.end(), [](const LocationLatency& a, const LocationLatency& b) {
    if (a.rtt.has_value() != b.rtt.has_value()) return a.rtt.has_value();
    return a.rtt && *a.rtt < *b.rtt;
  });
  for (const LocationLatency& entry : nopayPerCity(sorted)) children.push_back(locationRowOf(page, entry, texts, {}));
  children.push_back(gap(10));
  children.push_back(textButton(Page::kCancelKey, texts.tr("speed_cancel"), cancel));
  return column(std::move(children));
}

ui::WidgetPtr failedView(NopayBestPageState& page, const Localizations& texts) {
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  return column({title(texts.tr("best_location_failed")), gap(8), muted(texts.tr("best_location_failed_body")), gap(18),
                 primaryButton(Page::kRetryKey, texts.tr("best_location_retry"), [weak] {
                   if (auto s = std::static_pointer_cast<NopayBestPageState>(weak.lock()); s && s->mounted())
                     s->start(false);
                 })});
}

ui::WidgetPtr resultsView(NopayBestPageState& page, const Localizations& texts) {
  BestLocationController& c = page.controller();
  const BestLocationResult outcome = c.outcome();
  std::vector<LocationLatency> measured;
  std::vector<LocationLatency> unmeasured;
  for (const LocationLatency& entry : outcome.entries) (entry.rtt ? measured : unmeasured).push_back(entry);
  const std::vector<LocationLatency> reachable = nopayPerCity(measured);
  std::vector<LocationLatency> unreachable;
  for (const LocationLatency& entry : nopayPerCity(unmeasured)) {
    const bool covered = std::any_of(reachable.begin(), reachable.end(), [&](const LocationLatency& r) {
      return r.country.id == entry.country.id && r.package.cityId() == entry.package.cityId();
    });
    if (!covered) unreachable.push_back(entry);
  }
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  auto self = [weak]() -> std::shared_ptr<NopayBestPageState> {
    auto s = std::static_pointer_cast<NopayBestPageState>(weak.lock());
    return s && s->mounted() ? s : nullptr;
  };

  ui::WidgetList children = {title(texts.tr("best_location_ready")), gap(8)};
  std::optional<LocationLatency> selected;
  int selectedRank = 0;
  for (std::size_t i = 0; i < reachable.size(); ++i) {
    if (page.selection() && reachable[i].package.id == *page.selection()) {
      selected = reachable[i];
      selectedRank = static_cast<int>(i) + 1;
    }
  }
  if (!selected && !reachable.empty()) {
    selected = reachable.front();
    selectedRank = 1;
  }
  if (!reachable.empty()) {
    const bool firstIsCurrent = page.isCurrent(reachable.front());
    children.push_back(pageText(texts.tr(firstIsCurrent ? "nopay.loc.already_best" : "nopay.loc.pick_hint"),
                                {.size = 14, .color = firstIsCurrent ? kGreen : KorvelPalette::muted},
                                pageKey(Page::kLeadKey)));
  }
  if (page.via() == "tunnel") {
    children.push_back(gap(6));
    children.push_back(muted(texts.tr("nopay.loc.via_tunnel")));
  }
  children.push_back(gap(12));
  for (std::size_t i = 0; i < reachable.size(); ++i) {
    const LocationLatency& entry = reachable[i];
    std::function<void()> onTap;
    if (!page.applying()) {
      onTap = [self, id = entry.package.id] {
        if (auto s = self()) s->select(id);
      };
    }
    children.push_back(locationRowOf(page, entry, texts,
                                     {.fastest = i == 0,
                                      .current = page.isCurrent(entry),
                                      .selected = selected && selected->package.id == entry.package.id,
                                      .onTap = std::move(onTap)}));
  }
  for (const LocationLatency& entry : unreachable)
    children.push_back(locationRowOf(page, entry, texts, {.current = page.isCurrent(entry)}));
  if (c.fullCheck()) {
    children.push_back(gap(8));
    children.push_back(muted(texts.tr("nopay.loc.speed_scope")));
    const bool anySpeed = std::any_of(outcome.entries.begin(), outcome.entries.end(),
                                      [](const LocationLatency& e) { return e.download && e.download->valid(); });
    if (!anySpeed) children.push_back(muted(texts.tr("speed_fallback")));
  }
  children.push_back(gap(16));
  if (page.applying()) {
    children.push_back(ui::Align::create(
        {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
         .child = ui::CircularProgressIndicator::create({.color = KorvelPalette::accent, .strokeWidth = 2, .size = 22})}));
  } else if (selected) {
    const std::string place = nopayPlace(*selected, page.language());
    children.push_back(primaryButton(
        Page::kApplyKey,
        texts.tr(page.isCurrent(*selected) ? "nopay.loc.stay" : "nopay.loc.go", {{"place", place}}),
        [self, entry = *selected, selectedRank] {
          if (auto s = self()) s->apply(entry, selectedRank);
        }));
  }
  if (const std::optional<std::string>& failure = page.failureMessage()) {
    children.push_back(gap(8));
    children.push_back(pageText(*failure, {.size = 13, .color = KorvelPalette::warning}));
  }
  if (std::optional<std::string> hint = page.source().hint(texts)) {
    children.push_back(gap(8));
    children.push_back(muted(*hint, pageKey(Page::kSwitchesKey)));
  }
  children.push_back(gap(10));
  std::function<void()> retry;
  if (!page.applying()) {
    retry = [self] {
      if (auto s = self()) s->start(false);
    };
  }
  children.push_back(textButton(Page::kRetryKey, texts.tr("best_location_retry"), std::move(retry)));
  return column(std::move(children));
}

}  // namespace

ui::WidgetPtr NopayBestPageState::build(ui::BuildContext& context) {
  const Localizations& texts = ui::Localizations::of(context);
  _language = texts.languageCode();
  const BestLocationPhase phase = controller().phase();
  ui::WidgetPtr view;
  switch (phase) {
    case BestLocationPhase::intro:
      view = introView(*this, texts);
      break;
    case BestLocationPhase::measuring:
      view = measuringView(*this, texts);
      break;
    case BestLocationPhase::failed:
      view = failedView(*this, texts);
      break;
    case BestLocationPhase::done:
      view = resultsView(*this, texts);
      break;
  }
  const ui::WidgetPtr body = ui::AnimatedSwitcher::create(
      {.duration = kPhaseFade,
       .layoutBuilder =
           [](ui::WidgetPtr current, ui::WidgetList previous) {
             ui::WidgetList children = std::move(previous);
             if (current) children.push_back(std::move(current));
             return ui::Stack::create(
                 {.alignment = ui::AlignmentGeometry(ui::Alignment::topCenter), .children = std::move(children)});
           },
       .child = ui::KeyedSubtree::create(
           {.key = pageKey(std::string("nopay-best-body-") + bestLocationPhaseName(phase)), .child = view})});
  return PrimaryBackground::create(
      {.type = BgType::circle,
       .child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {KorvelAppBar::create({.title = AppBarTitleText::create({.text = texts.tr("best_location_title")})}),
                         ui::Expanded::create({.child = ui::SingleChildScrollView::create(
                                                   {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(20, 8, 20, 28)),
                                                    .child = ui::Align::create(
                                                        {.alignment = ui::AlignmentGeometry(ui::Alignment::topCenter),
                                                         .child = ui::ConstrainedBox::create(
                                                             {.constraints = {.maxWidth = kMaxBodyWidth},
                                                              .child = body})})})})}})});
}

}  // namespace korvel::app::detail

/*
 * Shows the referral rules as a section that opens and closes on a tap. referralGuideLines() turns
 * a summary and the translations into typed lines without touching widgets, and lineView() gives
 * each line its style and spacing. The state object holds just the open flag; while open, each
 * build makes the lines again from the current summary.
 */
#include "app/pages/settings/referral/guide/referral_program_guide.h"

#include <algorithm>
#include <memory>

#include "app/pages/settings/referral/parts/referral_page_parts.h"
#include "app/services/checkout/referral/referral_money.h"
#include "app/services/checkout/referral/referral_rates.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_focusable.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using Line = ReferralGuideLine;

// With a first-payment rate and two tiers, one of them current, the result has 11 lines: four
// opening paragraphs, two lines for each tier, one current mark and two closing paragraphs.
// Without that rate it has 10.
std::vector<ReferralGuideLine> referralGuideLines(const toolkit::l10n::Localizations& t,
                                                  const ReferralSummary& summary) {
  std::vector<ReferralTier> tiers = summary.tiers;
  // Sorts a copy, as the summary is const, so levels read from the lowest threshold up whatever
  // order they came in. The stable sort keeps tiers with equal minCount in their given order.
  std::stable_sort(tiers.begin(), tiers.end(),
                   [](const ReferralTier& a, const ReferralTier& b) { return a.minCount < b.minCount; });
  // This flag steers three places that must agree: the extra first-payment paragraph, the tier
  // keys and the closing rate text.
  const bool twoRates = summary.firstPaymentRateBps > 0;
  std::vector<Line> lines = {{Line::Look::paragraph, t.tr("referral_guide_invite")},
                             {Line::Look::paragraph, t.tr("referral_guide_count")}};
  if (twoRates) {
    lines.push_back(
        {Line::Look::paragraph, t.tr("referral_guide_first", {{"rate", _percent(summary.firstPaymentRateBps)}})});
  }
  lines.push_back({Line::Look::paragraph, t.tr("referral_guide_levels")});
  for (const ReferralTier& tier : tiers) {
    lines.push_back({Line::Look::tierName, t.tr("referral_tier_badge", {{"level", std::to_string(tier.level)}})});
    // With two rates, a minCount of 5 gives "referral_guide_threshold_repeat"; with one rate, a
    // minCount of 0 gives "referral_guide_start". Translations need all four combinations.
    std::string key = tier.minCount != 0 ? "referral_guide_threshold" : "referral_guide_start";
    if (twoRates) key += "_repeat";
    lines.push_back(
        {Line::Look::tierLine, t.tr(key, {{"count", std::to_string(tier.minCount)}, {"rate", ratePercent(tier)}})});
    // Compares level numbers, not positions in the list. If no tier has the summary's level, no
    // line is marked as current.
    if (tier.level == summary.tier) lines.push_back({Line::Look::current, t.tr("referral_guide_current")});
  }
  lines.push_back({Line::Look::paragraph, t.tr(twoRates ? "referral_guide_rate_v2" : "referral_guide_rate")});
  lines.push_back({Line::Look::paragraph,
                   t.tr("referral_guide_money", {{"days", std::to_string(summary.holdDays)},
                                                 {"minimum", referralAmountDigits(summary.minPayout) + " USD"}})});
  return lines;
}

namespace {

ui::WidgetPtr lineView(const Line& line) {
  // The starting style serves paragraph and tierLine. The other two looks replace it whole, so the
  // 1.35 line height does not carry over to them.
  ui::TextStyle style{.color = KorvelPalette::caption, .fontSize = 14, .height = 1.35};
  // A gap of 10 sets paragraphs and tier names apart, while 2 keeps a tier's rate and current mark
  // close under its name.
  double above = 10;
  switch (line.look) {
    case Line::Look::paragraph:
      break;
    case Line::Look::tierName:
      style = ui::TextStyle{.color = KorvelPalette::white, .fontSize = 14, .fontWeight = ui::FontWeight::w700};
      break;
    case Line::Look::tierLine:
      above = 2;
      break;
    case Line::Look::current:
      style = ui::TextStyle{.color = KorvelPalette::accent, .fontSize = 13, .fontWeight = ui::FontWeight::w600};
      above = 2;
      break;
  }
  return ui::Padding::create(
      {.padding = ui::EdgeInsetsDirectional::only({.top = above}),
       .child = ui::Text::create({.data = line.text, .style = style, .textAlign = ui::TextAlign::start})});
}

class ReferralProgramGuideState final : public ui::State<ReferralProgramGuide> {
 public:
  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& t = ui::Localizations::of(context);
    // The tap callback ends up in the tree this state builds, so a strong pointer there could keep
    // the state alive through its own widgets.
    std::weak_ptr<ReferralProgramGuideState> weak =
        std::static_pointer_cast<ReferralProgramGuideState>(shared_from_this());
    ui::WidgetPtr header = ui::Row::create(
        {.children = {
             ui::Expanded::create(
                 {.child = ui::Column::create(
                      {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                       .children = {ui::Text::create({.data = t.tr("referral_guide_title"),
                                                      .style = ui::TextStyle{.color = KorvelPalette::white,
                                                                             .fontSize = 16,
                                                                             .fontWeight = ui::FontWeight::w700}}),
                                    ui::SizedBox::create({.height = 2}),
                                    ui::Text::create(
                                        {.data = t.tr("referral_guide_subtitle"),
                                         .style = ui::TextStyle{.color = KorvelPalette::muted, .fontSize = 13}})}})}),
             ui::Icon::create({.icon = _open ? AppIcons::expandLess : AppIcons::expandMore,
                               .size = 24,
                               .color = KorvelPalette::accent})}});
    ui::WidgetList children = {referralTappable(
        ui::ValueKey<std::string>::make(ReferralProgramGuide::kKey),
        [weak] {
          // A tap may arrive after the state is destroyed or unmounted, so both are checked before
          // setState.
          if (auto me = weak.lock(); me && me->mounted()) {
            me->setState([&] { me->_open = !me->_open; });
          }
        },
        ui::Padding::create({.padding = ui::EdgeInsets::symmetric({.vertical = 12}), .child = header}))};
    if (_open) {
      // The lines are made only while open, so a closed guide does no sorting or translating of
      // them.
      for (const Line& line : referralGuideLines(t, widget().props.summary)) children.push_back(lineView(line));
      children.push_back(ui::SizedBox::create({.height = 12}));
    }
    return ui::Padding::create({.padding = ui::EdgeInsets::symmetric({.horizontal = 16}),
                                .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                             .children = std::move(children)})});
  }

 private:
  // Kept in the state rather than in props, so a rebuild with a new summary leaves the guide open
  // or closed as it was.
  bool _open = false;
};

}  // namespace

// The state must be owned by a shared_ptr, because build() calls shared_from_this().
std::shared_ptr<ui::StateBase> ReferralProgramGuide::createState() const {
  return std::make_shared<ReferralProgramGuideState>();
}

}  // namespace korvel::app

// The quiz's result step: the answers as chips, the planned route, what to warn about, the
// modes on offer with their prices, and the start button fixed under them.

#include <string>
#include <utility>

#include "app/features/nopay/flow_b/quiz_page/nopay_answer_chips.h"
#include "app/features/nopay/flow_b/quiz_page/pieces/nopay_quiz_icons.h"
#include "app/features/nopay/flow_b/quiz_page/nopay_quiz_page_state.h"
#include "app/features/nopay/flow_b/quiz_page/pieces/nopay_result_skeleton.h"
#include "app/features/nopay/flow_b/quiz_page/pieces/nopay_route_drawing.h"
#include "app/features/nopay/flow_b/quiz_page/pieces/nopay_warning_strip.h"
#include "app/features/nopay/flow_bc/kit/nopay_answer_chip.h"
#include "app/features/nopay/flow_bc/kit/nopay_big_button.h"
#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/flow_bc/kit/nopay_option_card.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::nopay_quiz_page {

namespace ui = toolkit::ui;
using namespace nopay_kit;
using toolkit::l10n::Localizations;

namespace {

ui::KeyRef keyed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// The state is held weakly, so a tap on a card or button that outlives the page does nothing.
// `weak` has to come from a `QuizPageState`, since the cast does not check it.
template <class F>
std::function<void()> onTap(const std::weak_ptr<ui::StateBase>& weak, F fn) {
  return [weak, fn] {
    if (auto self = std::static_pointer_cast<QuizPageState>(weak.lock())) fn(*self);
  };
}

// `text`, followed by a space and the price line when there is one.
std::string withPrice(const Localizations& texts, std::string text, const std::optional<NopayPriceLine>& price) {
  if (price) text += " " + npPrice(texts, *price);
  return text;
}

}  // namespace

// Has two looks. Until the pick's measure is there it shows the chips and a skeleton, with a
// button that has no handler; after that the drawing, warnings and cards. The next build after the
// measure is stored switches from one to the other.
ui::WidgetPtr QuizPageState::resultStep(ui::BuildContext&, const Localizations& texts) {
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  const NopayQuizStarted& facts = started();
  const NopayHomeView v = view();
  std::optional<NopayB5Plan> plan;
  // The plan is computed at each build and not stored, so it always fits the current answers and
  // measure. Changing an answer and coming back needs no reset of an old plan.
  if (_measurement) plan = nopayPlanB5(_answers, *_measurement);
  const bool entryYes = _answers.entry == NopayQuizEntry::yes;
  // Decided once and then used by the drawing, the selected card and the start button, so what is
  // shown as selected is also what gets submitted.
  const bool pair = pairSelected(plan);

  ui::WidgetList chips;
  for (std::string& text : nopayAnswerChips(texts, _answers, facts.directCountryName, facts.entryCountryName)) {
    chips.push_back(NopayAnswerChip::create({.text = std::move(text)}));
  }
  // The link is the last item in the wrap, so it flows on after the chips. The `live` check stops
  // a late tap from going back to the questions once a plan has been submitted.
  chips.push_back(pressable({.onPressed = onTap(weak, [](QuizPageState& s) {
                               if (s.live()) s._go(kPurpose);
                             }),
                             .ringRadius = 8},
                            ui::Text::create({.key = keyed("nopay-b5-change"),
                                              .data = npBcTr(texts, "b5_change"),
                                              .style = kitText(13, kAccent, ui::FontWeight::w600)})));

  ui::WidgetList column = {
      ui::Text::create({.data = npBcTr(texts, "b5_title"), .style = kitText(22, kText, ui::FontWeight::w700, 1.25)}),
      gap(12),
      ui::Wrap::create({.spacing = 6, .runSpacing = 6, .crossAxisAlignment = ui::WrapCrossAlignment::center,
                        .children = std::move(chips)}),
      gap(18),
  };
  if (!plan) {
    column.push_back(NopayResultSkeleton::create({.key = keyed("nopay-b5-skeleton")}));
  } else {
    // Empty when the plan has no single exit. The texts that use it are reached only with
    // `plan->exit` set: both warnings test it, and `singleCard` is called only under that test.
    // Keep it so, or a text appears with a blank country.
    const std::string exitName = plan->exit ? plan->exit->countryName : std::string();
    // In pair mode the single exit is withheld and the drawing gets the pair's country name
    // instead. Direct sites are drawn unless the answer is no, but only when the start has a
    // direct country. `pairExact` is the same flag that chooses the pair card's title below, so
    // drawing and card agree.
    column.push_back(NopayRouteDrawing::create(
        {.key = keyed("nopay-b5-scheme"),
         .exit = pair ? std::nullopt : plan->exit,
         .pairCountryName = plan->pairExitCountryName,
         .pair = pair,
         .direct = _answers.direct != NopayQuizDirect::no && !facts.directCountry.empty(),
         .directRu = facts.directCountry == "RU",
         .pairExact = v.entryHome}));
    // Each strip brings its own gap above it, so a plan without warnings leaves no hole. An empty
    // key means the strip gets none. The conditions below are independent, and several strips can
    // show at once.
    auto strip = [&](std::string key, std::string text) {
      column.push_back(gap(10));
      column.push_back(NopayWarningStrip::create({.key = key.empty() ? nullptr : keyed(std::move(key)), .text = std::move(text)}));
    };
    // Tells the user that the wanted country is not the one used: with "Japan" wanted and
    // "Germany" as the exit, the text gets Germany as `test` and Japan as `wanted`. Without an
    // exit there is nothing to name in its place, so no strip.
    if (plan->wantedMissing && plan->exit) {
      strip("", npBcTr(texts, "b5_not_in_test", {{"test", exitName}, {"wanted", *plan->wantedMissing}}));
    }
    if (plan->pairOnly) strip("", npBcTr(texts, "b5_pair_blocked"));
    // The user asked for the home entry but the pair can't be offered. The strip explains why just
    // the single card follows, and names the exit that remains.
    if (entryYes && !plan->pairOk && plan->exit) {
      strip("nopay-b5-entry-down", npBcTr(texts, "b5_entry_down", {{"country", exitName}}));
    }

    // True when the user asked for the home entry and the pair works. It decides the order of the
    // cards, their subtitles and the pair's badge, so these change together.
    const bool pairAsChoice = entryYes && plan->pairOk;
    std::optional<NopayPriceLine> onePrice;
    std::optional<NopayPriceLine> pairPrice;
    // Without prices both stay empty and `withPrice` returns the subtitles unchanged. These are
    // the prices after the test, not the `inputs` prices that the entry question shows.
    if (v.prices) {
      onePrice = v.prices->afterTestOne();
      pairPrice = v.prices->afterTestPair();
    }
    // Recommended only if the user did not ask for the home entry and the plan is not limited to
    // the pair. With entry yes and the pair down, the card therefore stands alone with no badge. A
    // tap stores false in `_pairChoice` inside `setState`, so the drawing and button are rebuilt
    // as well.
    auto singleCard = [&] {
      std::optional<std::string> badge;
      if (!plan->pairOnly && !entryYes) badge = npTr(texts, "recommended");
      return NopayOptionCard::create(
          {.key = keyed("nopay-b5-single"),
           .icon = NopayQuizIcons::shield,
           .title = npBcTr(texts, "b5_single", {{"country", exitName}}),
           .subtitle = withPrice(texts, npBcTr(texts, pairAsChoice ? "b5_single_sub_alt" : "b5_single_sub"), onePrice),
           .selected = !pair,
           .onTap = onTap(weak, [](QuizPageState& s) { s.setState([&] { s._pairChoice = false; }); }),
           .badge = badge});
    };
    auto pairCard = [&] {
      std::optional<std::string> badge;
      // The order matters: when only the pair is possible it is marked as recommended, even if the
      // user also asked for it.
      if (plan->pairOnly) {
        badge = npTr(texts, "recommended");
      } else if (pairAsChoice) {
        badge = npBcTr(texts, "b5_your_choice");
      }
      return NopayOptionCard::create(
          {.key = keyed("nopay-b5-pair"),
           .icon = NopayQuizIcons::route,
           .title = npBcTr(texts, v.entryHome ? "b5_pair" : "b5_pair_near", {{"country", plan->pairExitCountryName}}),
           .subtitle = withPrice(texts, npBcTr(texts, pairAsChoice ? "b5_pair_sub_chosen" : "b5_pair_sub"), pairPrice),
           .selected = pair,
           .onTap = onTap(weak, [](QuizPageState& s) { s.setState([&] { s._pairChoice = true; }); }),
           .badge = badge});
    };
    ui::WidgetList cards;
    // The user's own choice comes first. With entry yes and the pair working, the order is pair,
    // single; with entry no it is single, pair. A mode that the plan can't offer gets no card.
    if (pairAsChoice) {
      cards.push_back(pairCard());
      if (plan->exit) cards.push_back(singleCard());
    } else {
      if (plan->exit) cards.push_back(singleCard());
      if (plan->pairOk) cards.push_back(pairCard());
    }
    for (ui::WidgetPtr& card : cards) {
      column.push_back(gap(10));
      column.push_back(std::move(card));
    }
  }

  // The button acts once there is a plan to start with.
  std::function<void()> go;
  // `pair` is copied, so the handler submits the mode of the build it belongs to. Tapping the
  // other card rebuilds the step, and the button then gets a new handler with the new mode.
  if (plan) go = onTap(weak, [pair](QuizPageState& s) { s._submit(pair); });
  // Kept out of the scroll view, so the start button stays on screen however many warnings and
  // cards the plan brings.
  ui::WidgetPtr bottom = ui::Padding::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(20, 8, 20, 16)),
       .child = centredColumn(ui::Column::create(
           {.mainAxisSize = ui::MainAxisSize::min,
            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {NopayBigButton::create({.key = keyed("nopay-b5-go"),
                                                 .label = npBcTr(texts, "b5_go", {{"minutes", std::to_string(facts.minutes)}}),
                                                 .onTap = std::move(go),
                                                 .height = 64,
                                                 .radius = 24}),
                         gap(8),
                         ui::Text::create({.data = npBcTr(texts, "b5_caption"),
                                           .style = kitText(12, kMuted),
                                           .textAlign = ui::TextAlign::center})}}))});
  // The scrolling part is expanded to take the height left above the bottom block. The key is
  // built from `kResult`, which gives `nopay-quiz-5`, in line with the keys of the question steps.
  return ui::Column::create(
      {.key = keyed(NopayQuizPage::kStepKeyPrefix + std::to_string(kResult)),
       .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
       .children = {ui::Expanded::create({.child = ui::SingleChildScrollView::create(
                                              {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(20, 8, 20, 12)),
                                               .child = centredColumn(ui::Column::create(
                                                   {.mainAxisSize = ui::MainAxisSize::min,
                                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                    .children = std::move(column)}))})}),
                    bottom}});
}

}  // namespace korvel::app::nopay_quiz_page

// The quiz's question steps: the frame every question shares (progress, skip, the user's
// country, title and options) and the four questions with their cards and extras.

#include <algorithm>
#include <string>
#include <utility>

#include "app/features/nopay/flow_b/quiz_page/nopay_country_chip.h"
#include "app/features/nopay/flow_b/quiz_page/pieces/nopay_quiz_icons.h"
#include "app/features/nopay/flow_b/quiz_page/nopay_quiz_page_state.h"
#include "app/features/nopay/flow_b/quiz_page/pieces/nopay_entry_benefits.h"
#include "app/features/nopay/flow_b/quiz_page/pieces/nopay_quiz_dots.h"
#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/flow_bc/kit/nopay_option_card.h"
#include "app/features/nopay/flow_bc/kit/nopay_scheme_line.h"
#include "app/features/nopay/flow_bc/kit/np_flag.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::nopay_quiz_page {

namespace ui = toolkit::ui;
using namespace nopay_kit;
using toolkit::l10n::Localizations;

namespace {

// The content column's widest: the question reads as one column on a wide window.
constexpr double kMaxWidth = 560;

// Keys compare by their string value, so a rebuild that makes the same name again still matches
// the widget from the build before.
ui::KeyRef keyed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// Wraps `fn` as a tap handler that holds the state weakly: handlers live in the widget tree, and a
// strong pointer there would let the tree keep the state alive. `fn` is copied into the
// `std::function`, so it has to be copyable and should capture by value.
template <class F>
std::function<void()> onTap(const std::weak_ptr<ui::StateBase>& weak, F fn) {
  return [weak, fn] {
    // A tap that arrives after the state is gone does nothing; otherwise the lock keeps the state
    // alive until `fn` returns, even if `fn` closes the page. The cast is unchecked, so `weak`
    // must come from a `QuizPageState`.
    if (auto self = std::static_pointer_cast<QuizPageState>(weak.lock())) fn(*self);
  };
}

ui::WidgetPtr title(std::string text) {
  return ui::Text::create({.data = std::move(text), .style = kitText(22, kText, ui::FontWeight::w700, 1.25)});
}

ui::WidgetPtr subtitle(std::string text) {
  return ui::Text::create({.data = std::move(text), .style = kitText(14, kMuted, ui::FontWeight::w400, 1.4)});
}

}  // namespace

// Narrow windows get their full width, wide ones leave the rest empty on both sides. With the
// scroll view's 20 of padding on each side, a window 1000 wide leaves 960, the column takes 560
// and 200 stays free left and right. The result step uses it for both its scrolling part and its
// fixed bottom, which keeps their edges in line.
ui::WidgetPtr centredColumn(ui::WidgetPtr child) {
  return ui::Align::create({.alignment = ui::AlignmentGeometry(ui::Alignment::topCenter),
                            .child = ui::ConstrainedBox::create(
                                {.constraints = ui::BoxConstraints{.maxWidth = kMaxWidth}, .child = std::move(child)})});
}

// Builds the header first, then appends the widgets of the step in `_step`, so a question method
// returns just its own part and must not add progress, skip or country again. Nothing is kept
// between builds: order, dots and selection are worked out anew from the state.
ui::WidgetPtr QuizPageState::questionStep(ui::BuildContext&, const Localizations& texts) {
  const std::vector<int> order = _order();
  const auto at = std::find(order.begin(), order.end(), _step);
  // The dots show the place in this start's order, not the step number, since the two differ. With
  // an order of 1, 4, 2, 3 and direct sites (2) on screen, the index is 2 out of 4. A step that is
  // not in the order falls back to the first dot instead of an index past the end.
  const int index = at == order.end() ? 0 : static_cast<int>(at - order.begin());
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();

  // The key sits on the text inside the pressable, not on the pressable itself. The label may take
  // two lines before it is cut, as translations differ in length and it shares the row with the
  // dots.
  ui::WidgetPtr skip = pressable(
      {.onPressed = onTap(weak, [](QuizPageState& s) { s._skip(); }), .ringRadius = 8},
      ui::Padding::create({.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 4, .vertical = 6})),
                           .child = ui::Text::create({.key = keyed(NopayQuizPage::kSkipKey),
                                                      .data = npBcTr(texts, "quiz_skip_auto"),
                                                      .style = kitText(13, kAccent, ui::FontWeight::w600),
                                                      .textAlign = ui::TextAlign::end,
                                                      .maxLines = 2,
                                                      .overflow = ui::TextOverflow::ellipsis})}));
  // The dots keep their own width and the skip label gets what is left of the row, pushed to the
  // end side. `centerEnd` is directional, so the label changes sides in a right-to-left language.
  ui::WidgetList column = {
      ui::Row::create({.children = {NopayQuizDots::create({.count = static_cast<int>(order.size()), .index = index}),
                                    ui::SizedBox::create({.width = 16}),
                                    ui::Expanded::create({.child = ui::Align::create(
                                                              {.alignment = ui::AlignmentGeometry(ui::AlignmentDirectional::centerEnd),
                                                               .child = skip})})}}),
      gap(14),
      NopayCountryChip::create({.key = keyed(NopayCountryChip::kKey),
                                .code = started().homeCountry,
                                .country = started().homeCountryName}),
      gap(18),
  };
  ui::WidgetList step;
  // The result step has no case here because `resultStep` builds its own frame. With that value,
  // or an unknown one, `step` stays empty and just the shared header is drawn.
  switch (_step) {
    case kPurpose: step = purposeStep(texts); break;
    case kDirect: step = directStep(texts); break;
    case kNetworks: step = networksStep(texts); break;
    case kEntry: step = entryStep(texts); break;
    default: break;
  }
  // The widgets are moved out, so `step` holds null pointers after this loop and must not be read
  // again.
  for (ui::WidgetPtr& w : step) column.push_back(std::move(w));
  // The key carries the step number, not the position in the order: the networks question is
  // `nopay-quiz-3` even when it is shown second. As the key changes with the step, the column of
  // one question is not taken for that of the next.
  return ui::SingleChildScrollView::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(20, 8, 20, 24)),
       .child = centredColumn(ui::Column::create({.key = keyed(NopayQuizPage::kStepKeyPrefix + std::to_string(_step)),
                                                  .mainAxisSize = ui::MainAxisSize::min,
                                                  .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                  .children = std::move(column)}))});
}

namespace {

// The step's title, subtitle and option cards, a small gap after each card.
ui::WidgetList questionBody(std::string heading, std::string sub, std::vector<NopayOptionCardProps> cards) {
  // The cards appear in the order given. The gap of 10 also follows the last card, so whatever a
  // step adds below starts 10 lower already; callers that want more room add just the difference.
  ui::WidgetList out = {title(std::move(heading)), gap(6), subtitle(std::move(sub)), gap(18)};
  for (NopayOptionCardProps& card : cards) {
    out.push_back(NopayOptionCard::create(std::move(card)));
    out.push_back(gap(10));
  }
  return out;
}

}  // namespace

// The card marked as selected is read from `_answers`, so coming back to this question shows the
// earlier answer. A tap does not touch the card: it goes to `answerPurpose`, and the mark follows
// from the state at the next build.
ui::WidgetList QuizPageState::purposeStep(const Localizations& texts) {
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  // `answer` captures by reference but is used only while this method runs. The handler it returns
  // holds its own copies of `weak` and `p`, so nothing in it points at this stack frame later.
  auto answer = [&](NopayQuizPurpose p) { return onTap(weak, [p](QuizPageState& s) { s.answerPurpose(p); }); };
  // Both parts are needed. Without the purpose check, a name left in the answers would show while
  // another purpose is selected; without the name check, the card would have an empty subtitle
  // until a country has been picked.
  const bool chosenCountry = _answers.purpose == NopayQuizPurpose::country && !_answers.countryWantedName.empty();
  return questionBody(
      npBcTr(texts, "q1_title"), npBcTr(texts, "q1_sub"),
      {{.key = keyed("nopay-q1-foreign"), .icon = NopayQuizIcons::globe, .title = npBcTr(texts, "q1_foreign"),
        .subtitle = npBcTr(texts, "q1_foreign_sub"), .selected = _answers.purpose == NopayQuizPurpose::foreignAny,
        .onTap = answer(NopayQuizPurpose::foreignAny)},
       {.key = keyed("nopay-q1-country"), .icon = NopayQuizIcons::flag, .title = npBcTr(texts, "q1_country"),
        .subtitle = chosenCountry ? _answers.countryWantedName : npBcTr(texts, "q1_country_sub"),
        .selected = _answers.purpose == NopayQuizPurpose::country, .onTap = answer(NopayQuizPurpose::country)},
       {.key = keyed("nopay-q1-speed"), .icon = NopayQuizIcons::bolt, .title = npBcTr(texts, "q1_speed"),
        .subtitle = npBcTr(texts, "q1_speed_sub"), .selected = _answers.purpose == NopayQuizPurpose::speed,
        .onTap = answer(NopayQuizPurpose::speed)}});
}

ui::WidgetList QuizPageState::directStep(const Localizations& texts) {
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  auto answer = [&](NopayQuizDirect d) { return onTap(weak, [d](QuizPageState& s) { s.answerDirect(d); }); };
  // This follows the country whose sites go direct, not the user's home country, which `entryStep`
  // tests instead. The two facts are separate fields, so don't swap one for the other.
  const bool ru = started().directCountry == "RU";
  // Only the general title takes the country's name as a parameter. The RU texts are keys of their
  // own, so a change of wording has to be made in both sets.
  ui::WidgetList out = questionBody(
      ru ? npBcTr(texts, "q2_title_ru") : npBcTr(texts, "q2_title", {{"country", started().directCountryName}}),
      npBcTr(texts, ru ? "q2_sub_ru" : "q2_sub"),
      {{.key = keyed("nopay-q2-yes"), .icon = NopayQuizIcons::institution, .title = npBcTr(texts, "q2_yes"),
        .subtitle = npBcTr(texts, ru ? "q2_yes_sub_ru" : "q2_yes_sub"),
        .selected = _answers.direct == NopayQuizDirect::yes, .onTap = answer(NopayQuizDirect::yes),
        .badge = npTr(texts, "recommended")},
       {.key = keyed("nopay-q2-no"), .icon = NopayQuizIcons::vpnLock, .title = npBcTr(texts, "q2_no"),
        .subtitle = npBcTr(texts, ru ? "q2_no_sub_ru" : "q2_no_sub"),
        .selected = _answers.direct == NopayQuizDirect::no, .onTap = answer(NopayQuizDirect::no)}});
  // Adds to the 10 that `questionBody` leaves after the last card, which makes 16 between the
  // cards and the first scheme.
  out.push_back(gap(6));
  // The two schemes explain the question rather than the answer: foreign sites through the VPN,
  // then local sites past it. Both are shown whichever card is selected.
  out.push_back(NopaySchemeLine::create(
      {.steps = {npBcTr(texts, "scheme_you"), npBcTr(texts, "scheme_vpn"), npBcTr(texts, "scheme_foreign")}}));
  out.push_back(gap(8));
  out.push_back(NopaySchemeLine::create({.steps = {npBcTr(texts, "scheme_you"), npBcTr(texts, "scheme_direct"),
                                                   npBcTr(texts, ru ? "scheme_local_ru" : "scheme_local")},
                                         .direct = true}));
  return out;
}

ui::WidgetList QuizPageState::networksStep(const Localizations& texts) {
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  auto answer = [&](NopayQuizNet n) { return onTap(weak, [n](QuizPageState& s) { s.answerNet(n); }); };
  ui::WidgetList out = questionBody(
      npBcTr(texts, "q3_title"), npBcTr(texts, "q3_sub"),
      {{.key = keyed("nopay-q3-mobile"), .icon = NopayQuizIcons::cellular, .title = npBcTr(texts, "q3_mobile"),
        .subtitle = npBcTr(texts, "q3_mobile_sub"), .selected = _answers.net == NopayQuizNet::mobile,
        .onTap = answer(NopayQuizNet::mobile)},
       {.key = keyed("nopay-q3-wifi"), .icon = NopayQuizIcons::wifi, .title = npBcTr(texts, "q3_wifi"),
        .subtitle = npBcTr(texts, "q3_wifi_sub"), .selected = _answers.net == NopayQuizNet::wifi,
        .onTap = answer(NopayQuizNet::wifi)},
       {.key = keyed("nopay-q3-both"), .icon = NopayQuizIcons::twoWay, .title = npBcTr(texts, "q3_both"),
        .subtitle = npBcTr(texts, "q3_both_sub"), .selected = _answers.net == NopayQuizNet::both,
        .onTap = answer(NopayQuizNet::both)}});
  const std::string& network = started().network;
  // The hint names the network in use at the start as a help in answering; it does not preselect a
  // card. Any other value, an empty one included, leaves the hint out, so a new network kind needs
  // its own icon and text here.
  if (network == "cellular" || network == "wifi") {
    const bool cellular = network == "cellular";
    out.push_back(ui::Row::create(
        {.children = {ui::Icon::create({.icon = cellular ? NopayQuizIcons::cellular : NopayQuizIcons::wifi, .size = 16,
                                        .color = kGood}),
                      ui::SizedBox::create({.width = 8}),
                      ui::Expanded::create({.child = ui::Text::create(
                                                {.data = npBcTr(texts, cellular ? "q3_now_cellular" : "q3_now_wifi"),
                                                 .style = kitText(12, kMuted)})})}}));
  }
  return out;
}

// Lays out its own list instead of calling `questionBody`, because the benefits box has to stand
// between the subtitle and the cards. A change to the shared spacing or card gaps there does not
// reach this step.
ui::WidgetList QuizPageState::entryStep(const Localizations& texts) {
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  auto answer = [&](NopayQuizEntry e) { return onTap(weak, [e](QuizPageState& s) { s.answerEntry(e); }); };
  const NopayQuizStarted& facts = started();
  const bool homeRu = facts.homeCountry == "RU";
  std::string place = facts.entryCountryName;
  // The city is optional: "Finland" with "Helsinki" gives "Finland · Helsinki", and without a city
  // the separator is left out too.
  if (!facts.entryCity.empty()) place += " · " + facts.entryCity;
  // One copy of the view serves both prices, so the two cards can't show figures from different
  // moments.
  const NopayHomeView v = view();
  std::optional<std::string> pairPrice;
  std::optional<std::string> onePrice;
  // Without prices both stay unset and the cards fall back to texts with no amount: the yes card
  // to one that says the price is not known, the no card to its plain subtitle.
  if (v.prices) {
    pairPrice = v.prices->inputs.pairPrice();
    onePrice = v.prices->inputs.onePrice();
  }

  ui::WidgetList out = {title(npBcTr(texts, homeRu ? "qe_title_ru" : "qe_title")), gap(6),
                        subtitle(npBcTr(texts, "qe_sub")), gap(16),
                        NopayEntryBenefits::create({.key = keyed("nopay-qe-benefits"),
                                                    .direct = !facts.directCountry.empty(),
                                                    .ru = homeRu}),
                        gap(16)};
  // The flag needs a country code. When the start has none, `leading` stays null, while the icon
  // is set in either case.
  NopayOptionCardProps yes{
      .key = keyed("nopay-qe-yes"), .icon = NopayQuizIcons::route, .title = npBcTr(texts, "qe_yes", {{"place", place}}),
      .subtitle = pairPrice ? npBcTr(texts, "qe_yes_price", {{"price", *pairPrice}}) : npBcTr(texts, "qe_yes_price_unknown"),
      .selected = _answers.entry == NopayQuizEntry::yes, .onTap = answer(NopayQuizEntry::yes),
      .leading = facts.entryCountry.empty() ? nullptr : npFlag(facts.entryCountry, 22),
      .badge = npBcTr(texts, "qe_badge_split")};
  NopayOptionCardProps no{
      .key = keyed("nopay-qe-no"), .icon = NopayQuizIcons::shield, .title = npBcTr(texts, "qe_no"),
      .subtitle = onePrice ? npBcTr(texts, "qe_no_price", {{"price", *onePrice}}) : npBcTr(texts, "qe_no_sub"),
      .selected = _answers.entry == NopayQuizEntry::no, .onTap = answer(NopayQuizEntry::no)};
  // The props are moved into the card here, so `yes` can't be used afterwards; the same goes for
  // `no` below.
  out.push_back(NopayOptionCard::create(std::move(yes)));
  out.push_back(gap(10));
  out.push_back(NopayOptionCard::create(std::move(no)));
  out.push_back(gap(12));
  out.push_back(ui::Text::create({.data = npBcTr(texts, "qe_footer"), .style = kitText(12, kMuted, ui::FontWeight::w400, 1.35)}));
  return out;
}

}  // namespace korvel::app::nopay_quiz_page

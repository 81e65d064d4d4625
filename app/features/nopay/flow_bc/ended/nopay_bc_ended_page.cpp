/*
 * Builds the full-screen end page of flows B and C and turns each way of leaving it into one text
 * answer. When the state starts, it decides once whether the second stage is offered, then records
 * the screen event and the end event. Each build reads the engine's view afresh, so texts and
 * routes follow the engine while that offer stays as it was. The buttons, the top bar and the page
 * frame go through closer() to close(), which records the action and pops the route with its text.
 * That text completes the future returned by the function that pushed the page.
 */
#include "app/features/nopay/flow_bc/ended/nopay_bc_ended_page.h"

#include <any>
#include <utility>
#include <vector>

#include "app/features/nopay/flow_b/quiz_page/nopay_answer_chips.h"
#include "app/features/nopay/flow_bc/events/nopay_bc_events.h"
#include "app/features/nopay/flow_bc/kit/nopay_answer_chip.h"
#include "app/features/nopay/flow_bc/kit/nopay_big_button.h"
#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/flow_bc/kit/nopay_scheme_line.h"
#include "app/features/nopay/flow_bc/live/nopay_bc_view.h"
#include "app/features/nopay/flow_bc/page_top/nopay_bc_page_top.h"
#include "app/features/nopay/flow_bc/page_top/nopay_checked_line.h"
#include "app/features/nopay/flow_bc/page_top/nopay_page_frame.h"
#include "app/features/nopay/flow_bc/page_top/nopay_page_look.h"
#include "app/features/nopay/flow_bc/page_top/nopay_power_badge.h"
#include "app/features/nopay/screens/ended/nopay_end_summary.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_buttons.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/utils/navigation/my_navigator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

using Page = NopayBcEndedPage;
using toolkit::l10n::Localizations;

// The key wraps a std::string, so two keys made from the same text match by value and not by
// pointer address.
ui::KeyRef keyed(const char* name) { return ui::ValueKey<std::string>::make(name); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

ui::WidgetPtr note(const char* key, const std::string& text) {
  return ui::Text::create(
      {.key = keyed(key), .data = text, .style = nopayPageNote(), .textAlign = ui::TextAlign::center});
}

ui::WidgetPtr divider() {
  return ui::Container::create({.color = nopay_kit::kCardBorder,
                                .height = 1,
                                .margin = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 12}))});
}

// The route as flow B's quiz planned it: you, the entry's city for a pair, the exit country,
// the foreign internet.
std::vector<std::string> tunnelSteps(const Localizations& texts, const NopayHomeView& view) {
  // A pair with a known city gives four steps, such as you, Istanbul, Germany, foreign internet. A
  // single route, or a pair whose city is empty, gives three, so no blank step is drawn.
  std::vector<std::string> steps{npBcTr(texts, "scheme_you")};
  if (view.isPair() && !view.entry->cityName.empty()) steps.push_back(view.entry->cityName);
  steps.push_back(view.exit.countryName);
  steps.push_back(npBcTr(texts, "scheme_foreign"));
  return steps;
}

// The home-country sites reached past the tunnel: through the entry's city for a pair,
// directly otherwise.
std::vector<std::string> directSteps(const Localizations& texts, const NopayHomeView& view) {
  // isPair() comes first because entry is dereferenced right after it. A pair without a city name
  // falls back to the "direct" label, so this line has three steps in every case.
  const bool viaEntryCity = view.isPair() && !view.entry->cityName.empty();
  return {npBcTr(texts, "scheme_you"), viaEntryCity ? view.entry->cityName : npBcTr(texts, "scheme_direct"),
          npBcTr(texts, "scheme_local")};
}

// State of the open page. It keeps the second stage's offer, the closed flag and the event log;
// the view is not stored but read from the engine when needed.
class BcEndedPageState final : public ui::State<NopayBcEndedPage> {
 public:
  void initState() override {
    const NopayBcEndedPageProps& p = widget().props;
    const NopayHomeView view = currentView();
    // Decided before the events are recorded, because the screen event's variant depends on it.
    // Later builds read the stored flag and don't ask again.
    _continue = nopayBcEndedContinues(view, p.end, p.flowC);
    // The variant is set only with the offer. An expired flow C end with the stage open records
    // C8, "expired", "bonus"; the same end stopped by the user records C8 and "stopped" with no
    // variant.
    NopayScreenShownExtras extras{.state = p.end.reason};
    if (_continue) extras.variant = "bonus";
    log().screen(p.flowC ? "C8" : "B11", std::move(extras));
    log().endShown(p.end.reason, p.end.unseen);
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const Localizations& texts = ui::Localizations::of(context);
    const NopayBcEndedPageProps& p = widget().props;
    const NopayHomeView view = currentView();
    // A borrowed pointer, valid because the local view keeps the shared part alive for the whole
    // build. It can be null, so each use below checks it.
    const NopayBcView* bc = view.bcView.get();
    const NopayEndSummary summary = nopayEndSummary(texts, view, p.end, {.flowC = p.flowC});

    ui::WidgetList column;
    column.push_back(NopayBcPageTop::create({.onClose = closer(Page::kLater)}));
    column.push_back(gap(22));
    column.push_back(NopayPowerBadge::create({.icon = NopayPageLook::power}));
    column.push_back(gap(22));
    if (p.end.unseen) {
      column.push_back(
          nopayPageLabel(npTr(texts, "end_away_label"), texts.languageCode(), nopay_kit::kAccent, keyed(Page::kAwayKey)));
      column.push_back(gap(10));
    }
    column.push_back(ui::Text::create({.data = p.flowC ? npBcTr(texts, "c8_title") : npTr(texts, "end_title"),
                                       .style = nopayPageTitle(),
                                       .textAlign = ui::TextAlign::center}));
    column.push_back(gap(10));
    column.push_back(ui::Text::create({.key = keyed(Page::kTextKey),
                                       .data = summary.mainText,
                                       .style = nopayPageBody(),
                                       .textAlign = ui::TextAlign::center}));
    column.push_back(gap(22));

    // The card is there even when it has no line to show.
    ui::WidgetList card;
    for (const std::string& line : summary.checked) card.push_back(NopayCheckedLine::create({.text = line}));
    // The quiz part needs flow B and stored answers. Without answers the chips and both scheme
    // lines are left out together, and the card holds just the checked lines.
    if (!p.flowC && bc && bc->answers) {
      card.push_back(divider());
      ui::WidgetList chips;
      // The entry country is passed only for a pair; a single route passes an empty string, since
      // its entry must not be dereferenced.
      for (std::string& text : nopayAnswerChips(texts, *bc->answers, view.homeCountryName,
                                                view.isPair() ? view.entry->countryName : std::string())) {
        chips.push_back(NopayAnswerChip::create({.text = std::move(text)}));
      }
      card.push_back(ui::Wrap::create({.spacing = 6, .runSpacing = 6, .children = std::move(chips)}));
      card.push_back(gap(12));
      card.push_back(NopaySchemeLine::create({.key = keyed(Page::kSchemeKey), .steps = tunnelSteps(texts, view)}));
      // The second scheme line appears only when home-country sites bypass the tunnel, and it
      // stands below the tunnel's line for comparison.
      if (view.localDirect) {
        card.push_back(gap(8));
        card.push_back(NopaySchemeLine::create(
            {.key = keyed(Page::kDirectSchemeKey), .steps = directSteps(texts, view), .direct = true}));
      }
    }
    column.push_back(nopayPageCard(keyed(Page::kCheckedKey), npTr(texts, "end_checked"), texts.languageCode(), std::move(card)));
    column.push_back(gap(22));

    column.push_back(NopayBigButton::create({.key = keyed(Page::kKeepKey),
                                             .label = npTr(texts, "cta_keep"),
                                             .onTap = closer(Page::kKeep),
                                             .height = 64,
                                             .radius = 24}));
    if (summary.keepLine) {
      column.push_back(gap(8));
      column.push_back(note(Page::kKeepLineKey, *summary.keepLine));
    }
    if (_continue) {
      // The offer was fixed at the start, but the view may have lost its flow B/C part since then.
      // In that case bc is null and the label falls back to 25 minutes instead of reading through
      // a null pointer.
      const std::int64_t minutes = bc ? bc->stage2Minutes : 25;
      column.push_back(gap(14));
      column.push_back(NopayOutlineButton::create({.key = keyed(Page::kContinueKey),
                                                   .label = npBcTr(texts, "c8_continue", {{"m", std::to_string(minutes)}}),
                                                   .onPressed = closer(Page::kBonus)}));
    }
    // The week's trial button and its note depend on the same optional line, so neither is shown
    // without the other.
    if (summary.trialLine) {
      column.push_back(gap(14));
      column.push_back(NopayOutlineButton::create(
          {.key = keyed(Page::kWeekKey), .label = npBcTr(texts, "c8_week"), .onPressed = closer(Page::kCardTrial)}));
      column.push_back(gap(8));
      column.push_back(note(Page::kTrialLineKey, *summary.trialLine));
    }
    column.push_back(gap(10));
    column.push_back(NopayQuietButton::create(
        {.key = keyed(Page::kThinkKey), .label = npTr(texts, "think"), .onPressed = closer(Page::kLater)}));
    // The frame gets the same "later" closer as the top bar's close button and the think button,
    // so leaving by the back action gives the caller the same answer. The root key tells the two
    // flows apart.
    return nopayPageFrame(keyed(p.flowC ? Page::kFlowCKey : Page::kFlowBKey), closer(Page::kLater), std::move(column));
  }

 private:
  // Without an engine the page works on the hidden view, so callers get a view in either case and
  // need no null check.
  NopayHomeView currentView() const {
    const std::shared_ptr<NopayEngine>& engine = widget().props.engine;
    return engine ? engine->view() : NopayHomeView::hidden();
  }

  // Created on first use and then kept, so the sink is taken from the engine once. Without an
  // engine the events go to a default sink.
  const NopayBcEvents& log() {
    if (!_log) {
      const std::shared_ptr<NopayEngine>& engine = widget().props.engine;
      _log.emplace(engine ? engine->sink() : NopayEventSink{});
    }
    return *_log;
  }

  // The callback holds the state weakly: a tap that arrives after the state is gone does nothing,
  // and the widgets don't keep the state alive. The action is captured as a bare pointer, so pass
  // a string that outlives the page, such as the page's constants.
  std::function<void()> closer(const char* action) {
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    return [weak, action] {
      if (auto self = std::static_pointer_cast<BcEndedPageState>(weak.lock())) self->close(action);
    };
  }

  // Once: a second tap or back key in the same frame must not pop the route under the page.
  void close(const char* action) {
    // The flag is set before the pop, so a repeated call returns here, with no second event and no
    // second pop. The mounted() check protects the use of context() below.
    if (_closed || !mounted()) return;
    _closed = true;
    log().endAction(action);
    // The answer is wrapped as a std::string, the type the route is pushed with, and not as the
    // const char* that came in.
    ui::Navigator::of(context()).pop(std::any(std::string(action)));
  }

  std::optional<NopayBcEvents> _log;
  // Fixed when the page starts, so the second stage's offer cannot come or go while it is open.
  bool _continue = false;
  bool _closed = false;
};

}  // namespace

// The order matters: bcView is tested for null before its flag is read. The reason must be exactly
// "expired", so "stopped" or "traffic_cap" gives false even when the stage is open.
bool nopayBcEndedContinues(const NopayHomeView& view, const NopayEndInfo& end, bool flowC) {
  return flowC && view.signedIn && end.reason == "expired" && view.bcView && view.bcView->stage2Offered;
}

std::shared_ptr<ui::StateBase> NopayBcEndedPage::createState() const { return std::make_shared<BcEndedPageState>(); }

// The future stays pending while the page is open. The engine and the end info move into the
// page's props, so the state can read them for as long as it lives.
toolkit::async::Future<std::optional<std::string>> showNopayBcEndedPage(ui::BuildContext& context,
                                                                        std::shared_ptr<NopayEngine> engine,
                                                                        NopayEndInfo end, bool flowC) {
  return MyNavigator::pushToRight<std::string>(
      context, NopayBcEndedPage::kRouteName,
      NopayBcEndedPage::create({.engine = std::move(engine), .end = std::move(end), .flowC = flowC}));
}

}  // namespace korvel::app

/*
 * Shows the end of a test drive as one column of widgets and closes its route with the user's
 * choice. Each build reads the engine's current view, turns it into a summary and leaves out the
 * parts that have no data. The buttons, the close cross and the page frame's callback all go
 * through closer() into close(), which records the action and pops the route with it. The _closed
 * flag is the only state the page keeps, and it makes the first choice win. Acting on the choice
 * is left to whoever awaits showNopayEndedPage.
 */
#include "app/features/nopay/screens/ended/nopay_ended_page.h"

#include <any>
#include <string>
#include <utility>

#include "app/features/nopay/flow_bc/kit/nopay_big_button.h"
#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/flow_bc/page_top/nopay_bc_page_top.h"
#include "app/features/nopay/flow_bc/page_top/nopay_checked_line.h"
#include "app/features/nopay/flow_bc/page_top/nopay_page_frame.h"
#include "app/features/nopay/flow_bc/page_top/nopay_page_look.h"
#include "app/features/nopay/flow_bc/page_top/nopay_power_badge.h"
#include "app/features/nopay/screens/ended/nopay_end_summary.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_buttons.h"
#include "app/features/nopay/ui/events/nopay_ui_events.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/utils/navigation/my_navigator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef keyed(const char* name) { return ui::ValueKey<std::string>::make(name); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

ui::WidgetPtr note(const char* key, const std::string& text) {
  return ui::Text::create(
      {.key = keyed(key), .data = text, .style = nopayPageNote(), .textAlign = ui::TextAlign::center});
}

// Callbacks made here hold only a weak reference to this state, so it must be owned by a
// shared_ptr, as createState() makes it.
class EndedPageState final : public ui::State<NopayEndedPage> {
 public:
  // The opening events are recorded here and not in build(), so a redraw does not add them again.
  // The screen event goes first, then the end with its reason.
  void initState() override {
    const NopayEndedPageProps& p = widget().props;
    const NopayUiEvents events = log();
    events.screen(NpScreen::a9, p.end.reason);
    events.endShown(p.end.reason, p.end.unseen);
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    using Page = NopayEndedPage;
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const NopayEndedPageProps& p = widget().props;
    // Without an engine the page still builds, from the hidden view, and p.end still gives the
    // main text.
    const NopayHomeView view = p.engine ? p.engine->view() : NopayHomeView::hidden();
    // The options stay at their default, so a pair gets the long keep line and no measured speed
    // is listed.
    const NopayEndSummary summary = nopayEndSummary(texts, view, p.end);

    ui::WidgetList column;
    column.push_back(NopayBcPageTop::create({.onClose = closer(NpEndAction::later), .closeKey = Page::kCloseKey}));
    column.push_back(gap(22));
    column.push_back(NopayPowerBadge::create({.icon = NopayPageLook::power}));
    column.push_back(gap(22));
    // The label follows unseen alone, while the main text also looks at the reason: a traffic cap
    // reached while away shows this label above the cap text.
    if (p.end.unseen) {
      column.push_back(
          nopayPageLabel(npTr(texts, "end_away_label"), texts.languageCode(), nopay_kit::kAccent, keyed(Page::kAwayKey)));
      column.push_back(gap(10));
    }
    column.push_back(
        ui::Text::create({.data = npTr(texts, "end_title"), .style = nopayPageTitle(), .textAlign = ui::TextAlign::center}));
    column.push_back(gap(10));
    column.push_back(ui::Text::create({.key = keyed(Page::kTextKey),
                                       .data = summary.mainText,
                                       .style = nopayPageBody(),
                                       .textAlign = ui::TextAlign::center}));
    column.push_back(gap(22));
    // With no lines the card goes together with the gap after it, so the spacing between the main
    // text and the keep button stays at one gap of 22.
    if (!summary.checked.empty()) {
      ui::WidgetList lines;
      for (const std::string& line : summary.checked) lines.push_back(NopayCheckedLine::create({.text = line}));
      column.push_back(nopayPageCard(keyed(Page::kCheckedKey), npTr(texts, "end_checked"), texts.languageCode(),
                                     std::move(lines)));
      column.push_back(gap(22));
    }
    column.push_back(NopayBigButton::create(
        {.key = keyed(Page::kKeepKey), .label = npTr(texts, "cta_keep"), .onTap = closer(NpEndAction::keep)}));
    // The keep button above does not depend on prices; only the note under it does.
    if (summary.keepLine) {
      column.push_back(gap(8));
      column.push_back(note(Page::kKeepLineKey, *summary.keepLine));
    }
    // Both conditions are needed: a signed-in user gets no offer even while the view still says
    // the bonus is available.
    if (view.bonusAvailable && !view.signedIn) {
      column.push_back(gap(14));
      column.push_back(NopayOutlineButton::create(
          {.key = keyed(Page::kBonusKey), .label = npTr(texts, "signin_bonus"), .onPressed = closer(NpEndAction::bonus)}));
    }
    // The trial line decides for the button and its note together, so the week is not offered
    // without its price.
    if (summary.trialLine) {
      column.push_back(gap(14));
      column.push_back(NopayOutlineButton::create(
          {.key = keyed(Page::kWeekKey), .label = npBcTr(texts, "c8_week"), .onPressed = closer(NpEndAction::cardTrial)}));
      column.push_back(gap(8));
      column.push_back(note(Page::kTrialLineKey, *summary.trialLine));
    }
    column.push_back(gap(10));
    column.push_back(NopayQuietButton::create(
        {.key = keyed(Page::kThinkKey), .label = npTr(texts, "think"), .onPressed = closer(NpEndAction::later)}));
    return nopayPageFrame(keyed(Page::kKey), closer(NpEndAction::later), std::move(column));
  }

 private:
  NopayUiEvents log() const {
    // A missing engine gives a default sink, which lets initState() and close() log without
    // checking for one.
    const std::shared_ptr<NopayEngine>& engine = widget().props.engine;
    return NopayUiEvents(engine ? engine->sink() : NopayEventSink{});
  }

  std::function<void()> closer(NpEndAction action) {
    // A strong pointer here would form a cycle through the widgets that hold the callback. If the
    // state is gone by the time of the tap, lock() gives null and nothing happens.
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    return [weak, action] {
      if (auto self = std::static_pointer_cast<EndedPageState>(weak.lock())) self->close(action);
    };
  }

  // Once: a second tap or back key in the same frame must not pop the route under the page.
  void close(NpEndAction action) {
    if (_closed || !mounted()) return;
    // Set before the event and the pop, so that a call arriving during either one already finds
    // the page closed.
    _closed = true;
    log().endAction(action);
    // The value is boxed as an NpEndAction, the same type showNopayEndedPage names for the route's
    // answer.
    ui::Navigator::of(context()).pop(std::any(action));
  }

  bool _closed = false;
};

}  // namespace

std::shared_ptr<ui::StateBase> NopayEndedPage::createState() const { return std::make_shared<EndedPageState>(); }

toolkit::async::Future<std::optional<NpEndAction>> showNopayEndedPage(ui::BuildContext& context,
                                                                      std::shared_ptr<NopayEngine> engine,
                                                                      NopayEndInfo end) {
  return MyNavigator::pushToRight<NpEndAction>(context, NopayEndedPage::kRouteName,
                                               NopayEndedPage::create({.engine = std::move(engine), .end = std::move(end)}));
}

}  // namespace korvel::app

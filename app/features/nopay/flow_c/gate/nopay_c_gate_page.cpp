/*
 * Shows the gate as a pushed route and hands back the user's choice as the route's result. The
 * page's state records three events when it starts, and its build turns the engine's view into
 * plain facts with nopayGateFacts and lays them out as one column. The buttons, the close button
 * and the back action all run through closer and close, which records the choice before popping
 * the route. The legal links stay outside that path: they open a page and leave the gate's state
 * untouched. Both the opening and the closing events go through one log, made on first use.
 */
#include "app/features/nopay/flow_c/gate/nopay_c_gate_page.h"

#include <any>
#include <utility>

#include "app/features/nopay/flow_bc/events/nopay_bc_events.h"
#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/flow_bc/live/nopay_bc_view.h"
#include "app/features/nopay/flow_bc/page_top/nopay_bc_page_top.h"
#include "app/features/nopay/flow_bc/page_top/nopay_done_chip.h"
#include "app/features/nopay/flow_bc/page_top/nopay_page_frame.h"
#include "app/features/nopay/flow_bc/page_top/nopay_page_look.h"
#include "app/features/nopay/flow_bc/page_top/nopay_power_badge.h"
#include "app/features/nopay/flow_c/gate/nopay_social_button.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_buttons.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_icons.h"
#include "app/features/nopay/screens/sheets/kit/nopay_site_page.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/utils/navigation/my_navigator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

using Page = NopayCGatePage;
using Choice = NopayGateChoice;
using toolkit::l10n::Localizations;

// Without the flow B/C part the second stage is given this long.
constexpr std::int64_t kDefaultSecondMinutes = 25;

ui::KeyRef keyed(const char* name) { return ui::ValueKey<std::string>::make(name); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

ui::WidgetPtr words(const std::string& text) {
  return ui::Text::create({.data = text, .style = nopay_kit::kitText(12, nopay_kit::kMuted, ui::FontWeight::w500)});
}

ui::WidgetPtr link(const char* key, const std::string& text, std::function<void()> onTap) {
  return ui::GestureDetector::create({
      .key = keyed(key),
      .onTap = std::move(onTap),
      .behavior = ui::HitTestBehavior::opaque,
      .child = ui::Text::create({.data = text,
                                 .style = nopay_kit::kitText(12, nopay_kit::kText, ui::FontWeight::w600)
                                              .copyWith({.decoration = ui::TextDecoration::underline})}),
  });
}

// The gate's wire word for the choice ("signin" for every sign-in).
const char* gateAction(Choice choice) {
  // No default case, so a compiler that warns about unhandled enum values points here when a
  // choice is added. The return after the switch covers a value outside the listed cases and
  // counts it as "later".
  switch (choice) {
    case Choice::apple:
    case Choice::google:
    case Choice::email: return "signin";
    case Choice::keep: return "keep";
    case Choice::later: return "later";
  }
  return "later";
}

// The sign-in method a choice attempts; none for keep and later.
const char* authMethod(Choice choice) {
  // A null result, not an empty word, tells close to record no sign-in attempt. The method is
  // finer than the gate action: google and email both give "signin" there, but "google" and
  // "email_signup" here.
  switch (choice) {
    case Choice::apple: return "apple";
    case Choice::google: return "google";
    case Choice::email: return "email_signup";
    case Choice::keep:
    case Choice::later: return nullptr;
  }
  return nullptr;
}

// One state serves one showing of the gate: _closed turns true once and is not reset, so showing
// the gate again takes a new page with a new state.
class GatePageState final : public ui::State<NopayCGatePage> {
 public:
  void initState() override {
    // Recorded here and not in build, so that a rebuild does not repeat them. The first call also
    // creates the log, from the engine the widget holds at that moment.
    log().screen("C5");
    log().gateShown();
    log().registerGate();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const Localizations& texts = ui::Localizations::of(context);
    const std::shared_ptr<NopayEngine>& engine = widget().props.engine;
    // Without an engine the hidden view stands in and the page still builds. The facts hold their
    // own numbers and strings, so nothing below needs the view after this statement.
    const NopayGateFacts facts = nopayGateFacts(texts, engine ? engine->view() : NopayHomeView::hidden());

    ui::WidgetList column;
    column.push_back(NopayBcPageTop::create({.onClose = closer(Choice::later)}));
    column.push_back(gap(22));
    column.push_back(NopayPowerBadge::create({.icon = NopayPageLook::pause}));
    column.push_back(gap(22));
    // The label names the stage that has run out, the body text further down the one that signing
    // in unlocks: with stages of 5 and 20 minutes the label gets 5 and the text 20.
    column.push_back(nopayPageLabel(npBcTr(texts, "c5_label", {{"m", std::to_string(facts.firstMinutes)}}),
                                    texts.languageCode(), nopay_kit::kAccent, keyed(Page::kLabelKey)));
    column.push_back(gap(10));
    column.push_back(
        ui::Text::create({.data = npBcTr(texts, "c5_title"), .style = nopayPageTitle(), .textAlign = ui::TextAlign::center}));
    column.push_back(gap(20));
    // The gap after the card belongs to the condition too. With nothing to list, the title and the
    // text stay 20 apart instead of 40.
    if (!facts.done.empty()) {
      ui::WidgetList chips;
      for (const std::string& entry : facts.done) chips.push_back(NopayDoneChip::create({.text = entry}));
      column.push_back(nopayPageCard(keyed(Page::kCheckedKey), npBcTr(texts, "c5_checked"), texts.languageCode(),
                                     {ui::Wrap::create({.spacing = 8, .runSpacing = 8, .children = std::move(chips)})}));
      column.push_back(gap(20));
    }
    column.push_back(ui::Text::create({.key = keyed(Page::kTextKey),
                                       .data = npBcTr(texts, "c5_text", {{"m", std::to_string(facts.secondMinutes)}}),
                                       .style = nopayPageBody(),
                                       .textAlign = ui::TextAlign::center}));
    column.push_back(gap(24));
    column.push_back(NopaySocialButton::create({.key = keyed(Page::kGoogleKey),
                                                .label = npTr(texts, "with_google"),
                                                .onTap = closer(Choice::google),
                                                .image = std::string(Page::kGoogleLogo)}));
    column.push_back(gap(12));
    column.push_back(NopaySocialButton::create({.key = keyed(Page::kEmailKey),
                                                .label = npTr(texts, "with_email"),
                                                .onTap = closer(Choice::email),
                                                .icon = NopaySheetIcons::mail,
                                                .dark = true}));
    column.push_back(gap(12));
    // Held to 300, the width of the two sign-in buttons above, so that the three edges line up.
    column.push_back(ui::Center::create({.child = ui::SizedBox::create(
                                             {.width = Page::kKeepWidth,
                                              .child = NopayOutlineButton::create({.key = keyed(Page::kKeepKey),
                                                                                   .label = npBcTr(texts, "c5_keep"),
                                                                                   .onPressed = closer(Choice::keep)})})}));
    column.push_back(gap(6));
    column.push_back(NopayQuietButton::create(
        {.key = keyed(Page::kLaterKey), .label = npTr(texts, "not_now"), .onPressed = closer(Choice::later)}));
    column.push_back(gap(10));
    column.push_back(legalLine(context, texts));
    return nopayPageFrame(keyed(Page::kKey), closer(Choice::later), std::move(column));
  }

 private:
  // Made once and then kept, so the log stays with the sink of the engine seen at the first call,
  // even if the widget is later given another engine. Without an engine it gets a default-made
  // sink.
  const NopayBcEvents& log() {
    if (!_log) {
      const std::shared_ptr<NopayEngine>& engine = widget().props.engine;
      _log.emplace(engine ? engine->sink() : NopayEventSink{});
    }
    return *_log;
  }

  ui::WidgetPtr legalLine(ui::BuildContext& context, const Localizations& texts) {
    ui::BuildContext* at = &context;
    // The sentence is laid out as four pieces, so a long translation can break between them. The
    // wrap sets no spacing, which is why the blanks are added to the plain words. The futures of
    // the opened pages are dropped, as the gate does not wait for them.
    return ui::Wrap::create({
        .alignment = ui::WrapAlignment::center,
        .crossAxisAlignment = ui::WrapCrossAlignment::center,
        .children = {words(npTr(texts, "terms_prefix") + " "),
                     link(Page::kTermsKey, npTr(texts, "terms"),
                          [at] { openNopaySitePage(*at, std::string(kNopayTermsPage)).ignore(); }),
                     words(" " + npTr(texts, "and") + " "),
                     link(Page::kPrivacyKey, npTr(texts, "privacy_accusative"),
                          [at] { openNopaySitePage(*at, std::string(kNopayPrivacyPage)).ignore(); })},
    });
  }

  // The callback holds the state weakly: the widgets that keep it do not prolong the state's life,
  // and a call after the state has gone does nothing. The cast is sound because the pointer is
  // taken from this very object.
  std::function<void()> closer(Choice choice) {
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    return [weak, choice] {
      if (auto self = std::static_pointer_cast<GatePageState>(weak.lock())) self->close(choice);
    };
  }

  // Once: a second tap or back key in the same frame must not pop the route under the gate.
  void close(Choice choice) {
    if (_closed || !mounted()) return;
    // Set before the events and the pop, so that a call arriving while they run already returns at
    // the check above.
    _closed = true;
    // The action comes first, then the attempt if there is one: google records "signin" and then
    // "google", keep records just "keep".
    log().gateAction(gateAction(choice));
    if (const char* method = authMethod(choice)) log().authAttempt(method);
    // A std::any gives its value back only as the exact type it holds, so the enum itself goes in,
    // matching the type showNopayCGatePage asks pushToRight for.
    ui::Navigator::of(context()).pop(std::any(choice));
  }

  std::optional<NopayBcEvents> _log;
  bool _closed = false;
};

}  // namespace

// The flow B/C part, when there is one, decides both numbers and the view's own minutes are
// ignored. A part with 5 and 20 gives 5 and 20; a view of 10 minutes without it gives 10 and 25.
NopayGateFacts nopayGateFacts(const Localizations& texts, const NopayHomeView& view) {
  const NopayBcView* bc = view.bcView.get();
  NopayGateFacts facts{.firstMinutes = bc ? bc->minutes : view.minutes,
                       .secondMinutes = bc ? bc->stage2Minutes : kDefaultSecondMinutes};
  for (const NopayChip& chip : view.chips) {
    // Just these two states count as shown to work. Failed, pending and unverified checks are
    // skipped without a trace on the page.
    if (chip.state != NopayChipState::ok && chip.state != NopayChipState::applied) continue;
    facts.done.push_back(npCheckName(texts, chip.category, view.homeCountryName));
  }
  // Asks whether a speed is there, not whether it is above zero. It is added after the loop, so it
  // follows the checks.
  if (bc && bc->mbps) facts.done.push_back(npBcTr(texts, "c3_mbps", {{"n", std::to_string(*bc->mbps)}}));
  return facts;
}

// The state has to be owned by a shared_ptr: closer relies on weak_from_this, which would
// otherwise give an empty pointer and leave the buttons without effect.
std::shared_ptr<ui::StateBase> NopayCGatePage::createState() const { return std::make_shared<GatePageState>(); }

// The page's props take over this share of the engine, so the caller need not hold its own while
// the gate is up.
toolkit::async::Future<std::optional<NopayGateChoice>> showNopayCGatePage(ui::BuildContext& context,
                                                                          std::shared_ptr<NopayEngine> engine) {
  return MyNavigator::pushToRight<NopayGateChoice>(context, NopayCGatePage::kRouteName,
                                                   NopayCGatePage::create({.engine = std::move(engine)}));
}

}  // namespace korvel::app

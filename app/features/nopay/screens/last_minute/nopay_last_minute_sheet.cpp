/*
 * Draws the last-minute sheet from the engine's current view and turns whatever closes it into one
 * choice. showNopayLastMinute records the opening, shows the sheet and waits for its result, while
 * the body's state listens to the engine: a change either rebuilds the body or closes the sheet,
 * depending on the stage. Button taps and engine changes both end in dismissWith, which acts on
 * the route the body sits in, so the choice travels back as that route's result. A close without a
 * result becomes later, and the closing event is recorded in the continuation, so every way out is
 * recorded alike.
 */
#include "app/features/nopay/screens/last_minute/nopay_last_minute_sheet.h"

#include <any>
#include <optional>
#include <string>
#include <utility>

#include "app/features/nopay/models/enums/nopay_screen.h"
#include "app/features/nopay/models/enums/nopay_ui_words.h"
#include "app/features/nopay/screens/last_minute/nopay_last_minute_route.h"
#include "app/features/nopay/screens/last_minute/nopay_last_minute_words.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_buttons.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_header.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_look.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_opener.h"
#include "app/features/nopay/ui/events/nopay_ui_events.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/widgets/app_icons.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

using Choice = NopayLastMinuteChoice;

// U+200E is invisible but counts as a strong left-to-right character. A full stop between Latin or
// Cyrillic letters and this mark takes their direction, not that of the paragraph.
constexpr const char* kLeftToRightMark = "\u200e";

ui::KeyRef keyed(const char* name) { return ui::ValueKey<std::string>::make(name); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// The stages in which the sheet stays open; any other closes it on the engine's next change.
bool keepsSheetOpen(NopayHomeStage stage) { return stage == NopayHomeStage::running || stage == NopayHomeStage::vpnOff; }

// Keeps no copy of the view: each build reads it afresh from the engine, and the state holds just
// its subscription.
class LastMinuteBodyState final : public ui::State<NopayLastMinuteBody> {
 public:
  void initState() override { listen(); }
  void didUpdateWidget(const NopayLastMinuteBody& old) override {
    // The same engine keeps its listener. For a new one the old listener must go first, because
    // listen() overwrites both fields that are needed to remove it.
    if (old.props.engine == widget().props.engine) return;
    stopListening();
    listen();
  }
  void dispose() override { stopListening(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const NopayLastMinuteBodyProps& p = widget().props;
    // A body without an engine still builds, from the hidden view.
    const NopayHomeView view = p.engine ? p.engine->view() : NopayHomeView::hidden();
    NopayLastMinuteWords words = nopayLastMinuteWords(texts, p.early, view.remainingSeconds);
    // The built-in words are asked for again just to learn which kind of words came back; an
    // unknown time counts as 0 in both calls, so they agree. In Arabic, an early sheet with 480
    // seconds left has English words and gets the marks, while at 60 seconds it has the translated
    // words and gets none.
    if (texts.textDirection() == ui::TextDirection::rtl &&
        nopayLastMinuteBuiltIn(p.early, view.remainingSeconds.value_or(0), texts.languageCode())) {
      // The built-in words are left to right: a closing mark keeps their final full stop at
      // their end inside a right-to-left layout.
      words.title += kLeftToRightMark;
      words.text += kLeftToRightMark;
    }

    std::string keepLabel = npTr(texts, "cta_keep");
    // A late sheet, or one with no known price, keeps the plain label; the route box gets the same
    // view and does not depend on this condition.
    if (std::optional<NopayPriceLine> price = nopayLastMinutePrice(view); price && p.early) {
      keepLabel += " \u00b7 " + npPrice(texts, *price);
    }
    // The button handlers hold the state weakly, so they do not prolong its life; a tap that comes
    // after it is gone does nothing.
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    const auto choose = [weak](Choice choice) {
      return [weak, choice] {
        if (auto self = std::static_pointer_cast<LastMinuteBodyState>(weak.lock())) self->dismissWith(choice, false);
      };
    };

    ui::WidgetList column = {
        NopaySheetHeader::create(
            {.icon = AppIcons::timerOutlined,
             .title = words.title,
             .accent = NopaySheetLook::orange,
             .trailing = ui::Text::create({.key = keyed(NopayLastMinuteBody::kCountdownKey),
                                           .data = npCountdown(view.remainingSeconds.value_or(0)),
                                           .style = nopaySheetFace(20, NopaySheetLook::orange, ui::FontWeight::w700),
                                           .maxLines = 1})}),
        gap(14),
        ui::Text::create({.data = words.text, .style = nopaySheetFace(15, NopaySheetLook::mutedBlue).withHeight(1.4)}),
        gap(16),
        nopayLastMinuteRouteBox(texts, view),
        gap(20),
        NopayPrimaryButton::create(
            {.key = keyed(NopayLastMinuteBody::kKeepKey), .label = std::move(keepLabel), .onPressed = choose(Choice::keep)}),
    };
    // Read from the view on each build, so the button goes at the next engine change after the
    // user signs in.
    if (!view.signedIn) {
      column.push_back(gap(10));
      column.push_back(NopayOutlineButton::create({.key = keyed(NopayLastMinuteBody::kSigninKey),
                                                   .label = npTr(texts, "signin_bonus"),
                                                   .onPressed = choose(Choice::signin)}));
    }
    column.push_back(gap(4));
    column.push_back(NopayQuietButton::create({.key = keyed(NopayLastMinuteBody::kLaterKey),
                                               .label = npTr(texts, "not_now"),
                                               .onPressed = choose(Choice::later)}));
    return ui::Column::create({.key = keyed(NopayLastMinuteBody::kKey),
                               .mainAxisSize = ui::MainAxisSize::min,
                               .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                               .children = std::move(column)});
  }

 private:
  // Closes the sheet's own route with `choice`. A route that is gone or already leaving is
  // left alone; under another route it is taken out, and its caller reads later. The gentle
  // form lets the navigator refuse.
  void dismissWith(Choice choice, bool gentle) {
    // Checked before context() is used, since a callback can still find the state alive after it
    // has left the tree.
    if (!mounted()) return;
    ui::ModalRoute* route = ui::ModalRoute::of(context());
    // A second tap, or an engine change while the sheet is already leaving, stops here and cannot
    // close a route twice.
    if (route == nullptr || !route->isActive() || route->isExiting()) return;
    ui::NavigatorState* navigator = route->navigator();
    if (navigator == nullptr) return;
    // Popping acts on the navigator's top route, so it is right just while the sheet is on top;
    // otherwise it would close the page above.
    if (route->isCurrent()) {
      if (gentle) {
        navigator->maybePop(std::any(choice));
      } else {
        navigator->pop(std::any(choice));
      }
      return;
    }
    // No result is handed over here: `choice` is dropped, and the empty answer becomes later in
    // showNopayLastMinute.
    navigator->removeRoute(route->shared_from_this());
  }

  void onEngineChanged() {
    if (!mounted()) return;
    // The engine is not null here: listen() registers nothing without one, and didUpdateWidget
    // drops the listener when the engine is replaced.
    const NopayHomeView view = widget().props.engine->view();
    if (keepsSheetOpen(view.stage)) {
      // Nothing to store: build() reads the new view itself, and this just asks for a rebuild.
      setState([] {});
    } else {
      dismissWith(Choice::later, true);
    }
  }

  void listen() {
    // The state holds its own reference because by the time didUpdateWidget runs the widget
    // already names the new engine, and the listener must be removed from the old one.
    _listened = widget().props.engine;
    if (!_listened) return;
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _listener = _listened->addListener([weak] {
      if (auto self = std::static_pointer_cast<LastMinuteBodyState>(weak.lock())) self->onEngineChanged();
    });
  }
  // Clearing _listened makes a repeated call harmless and marks _listener as no longer in use.
  void stopListening() {
    if (_listened) _listened->removeListener(_listener);
    _listened.reset();
  }

  std::shared_ptr<NopayEngine> _listened;
  // Has a meaning just while _listened is set.
  toolkit::async::ChangeNotifier::ListenerId _listener{};
};

}  // namespace

std::shared_ptr<ui::StateBase> NopayLastMinuteBody::createState() const {
  return std::make_shared<LastMinuteBodyState>();
}

toolkit::async::Future<Choice> showNopayLastMinute(ui::BuildContext& context, std::shared_ptr<NopayEngine> engine,
                                                   bool early) {
  const NopayUiEvents events(engine->sink());
  events.sheetOpened(NpSheet::lastMinute);
  events.screen(NpScreen::a5);
  // The early offer is not a warning about the time, so it records just the opening and the
  // screen.
  if (!early) events.timerWarning("sheet");
  toolkit::async::Future<std::optional<Choice>> closed =
      showNopaySheet<Choice>(context, [engine, early](ui::BuildContext&) -> ui::WidgetPtr {
        return NopayLastMinuteBody::create({.engine = engine, .early = early});
      });
  // The engine stays alive while the sheet is open.
  return closed.then([events, engine](const std::optional<Choice>& answer) {
    // Empty when the sheet was dismissed or its route was taken out from under another page.
    const Choice choice = answer.value_or(Choice::later);
    events.sheetClosed(NpSheet::lastMinute, std::string(memberName(choice)));
    return choice;
  });
}

}  // namespace korvel::app

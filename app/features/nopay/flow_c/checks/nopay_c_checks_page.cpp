/*
 * Rebuilds the whole page from one reading of the engine's view: the page values are derived from
 * that view, and the strip, card, ladder and list get the view, the values or both, so the
 * sections of one build agree with each other. The state object keeps only its engine subscription
 * and the memory of which screens were logged. An engine change arrives through a listener that
 * carries no data and just asks for a rebuild. The route function ties the actions to the page's
 * own context, and the show function pushes that route and hands it back with a future for its
 * end.
 */
#include "app/features/nopay/flow_c/checks/nopay_c_checks_page.h"

#include <optional>
#include <string>
#include <utility>

#include "app/features/nopay/flow_bc/events/nopay_bc_events.h"
#include "app/features/nopay/flow_bc/kit/nopay_big_button.h"
#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/flow_bc/kit/np_bc_app_bar.h"
#include "app/features/nopay/flow_bc/live/nopay_bc_view.h"
#include "app/features/nopay/flow_c/checks/nopay_c_checks_list.h"
#include "app/features/nopay/flow_c/checks/nopay_c_connection_card.h"
#include "app/features/nopay/flow_c/checks/nopay_c_ladder_bars.h"
#include "app/features/nopay/flow_c/checks/nopay_c_page_strips.h"
#include "app/features/nopay/flow_c/checks/nopay_c_page_values.h"
#include "app/features/nopay/flow_c/checks/nopay_custom_check_sheet.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/upper_case.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;
using namespace nopay_kit;

namespace {

using Texts = toolkit::l10n::Localizations;

// Side padding of both the scrolling body and the footer; they share it so that their columns line
// up.
constexpr double kSide = 16;
// On a wide window the page keeps to a column of this width in the middle.
constexpr double kMaxWidth = 640;

ui::KeyRef keyed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// Centres the child and caps its width: in a window 1000 wide, 968 remain inside the side paddings
// and at most 640 of them are used. Body and footer both pass through here, which keeps their
// edges aligned on wide windows too.
ui::WidgetPtr narrowed(ui::WidgetPtr child) {
  return ui::Center::create({.child = ui::ConstrainedBox::create(
                                 {.constraints = ui::BoxConstraints{.maxWidth = kMaxWidth},
                                  .child = std::move(child)})});
}

class NopayCChecksPageState final : public ui::State<NopayCChecksPage> {
 public:
  // Logs the opening screen. _lastStage is stored first, so when the page opens in stage 2 the
  // noteShown() of the first build finds it already at 2 and does not log C6 again.
  void initState() override {
    listen();
    const NopayHomeView view = currentView();
    // Without a bcView _lastStage stays empty; an empty optional is not equal to 2, so the page
    // then opens as C3.
    if (view.bcView) _lastStage = view.bcView->stage;
    log().screen(_lastStage == 2 ? "C6" : "C3");
  }
  // Only a new engine needs work here, as the other props are read from widget() at each build.
  // The old listener has to go first: listen() overwrites both _listened and _listener, and the id
  // needed for the removal would be lost.
  void didUpdateWidget(const NopayCChecksPage& old) override {
    if (old.props.engine == widget().props.engine) return;
    stopListening();
    listen();
  }
  void dispose() override { stopListening(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const Texts& texts = ui::Localizations::of(context);
    const NopayHomeView view = currentView();
    const NopayCPageValues values = NopayCPageValues::of(view);
    // Logging from within build is possible because noteShown() remembers what it has logged;
    // further builds with the same values log nothing.
    noteShown(values);

    ui::WidgetList content;
    // The strip is in the column only while values.soon holds, so the sections below it move down
    // when it appears and back up when it goes.
    if (values.soon) {
      content.push_back(detail::SoonStrip::create(
          {.key = keyed(NopayCChecksPage::kStripKey), .stage2Minutes = values.m2, .onSignIn = widget().props.signIn}));
      content.push_back(gap(12));
    }
    content.push_back(detail::ConnectionCard::create({.view = view, .values = values}));
    content.push_back(gap(18));
    content.push_back(detail::Ladder::create({.key = keyed(NopayCChecksPage::kLadderKey), .values = values}));
    content.push_back(gap(22));
    content.push_back(ui::Text::create(
        {.data = npBcTr(texts, "c3_opens"), .style = kitText(16, kText, ui::FontWeight::w700)}));
    content.push_back(gap(10));
    content.push_back(detail::ChecksList::create({.key = keyed(NopayCChecksPage::kChecksKey), .view = view}));
    content.push_back(gap(14));
    // The tap comes after this build has returned, so the handler keeps the context's address and
    // its own copy of the custom checks. The sheet's future is dropped, as nothing here waits for
    // its result.
    ui::BuildContext* at = &context;
    content.push_back(detail::CustomButton::create(
        {.key = keyed(NopayCChecksPage::kCustomKey), .onTap = [at, checks = widget().props.customChecks] {
           showNopayCustomCheck(*at, checks).ignore();
         }}));

    // The app bar lies over the scroll view instead of above it, so the content starts lower by
    // the bar's inset and can then scroll beneath the bar.
    const double top = appBarInset(context);
    ui::WidgetPtr body = ui::SingleChildScrollView::create(
        {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(kSide, top, kSide, 20)),
         .child = narrowed(ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(content)}))});
    // Expanded gives the body the height that the footer leaves, so the footer stays put while the
    // body scrolls. The bar comes last in the stack so that it is painted over the content; with
    // no bottom given, it keeps its own height.
    return PrimaryBackground::create(
        {.key = keyed(NopayCChecksPage::kKey),
         .type = BgType::simple,
         .child = ui::Stack::create(
             {.fit = ui::StackFit::expand,
              .children = {ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                               .children = {ui::Expanded::create({.child = std::move(body)}),
                                                            footer(context, texts, values)}}),
                           ui::Positioned::create({.left = 0, .top = 0, .right = 0, .child = topBar(context, texts)})}})});
  }

 private:
  // Without an engine this gives the hidden view, so callers need no null check of their own.
  NopayHomeView currentView() const {
    const std::shared_ptr<NopayEngine>& engine = widget().props.engine;
    return engine ? engine->view() : NopayHomeView::hidden();
  }

  // Made at first use, because the sink comes from the engine in the props, and kept from then on.
  // Without an engine the events get an empty sink.
  const NopayBcEvents& log() {
    if (!_log) {
      const std::shared_ptr<NopayEngine>& engine = widget().props.engine;
      _log.emplace(engine ? engine->sink() : NopayEventSink{});
    }
    return *_log;
  }

  // The screens this build shows for the first time: the last minute of a guest's first
  // stage (once per page), the second stage begun while the page is open.
  void noteShown(const NopayCPageValues& values) {
    // The flag is never cleared: if the strip goes and comes back on the same page, no second C4
    // is logged.
    if (values.soon && !_soonLogged) {
      _soonLogged = true;
      log().screen("C4");
    }
    // Opened in stage 1, _lastStage holds 1; the first build in stage 2 logs C6 and stores 2.
    // Nothing lowers it afterwards, so stages running 2, 1, 2 still log C6 once.
    if (values.stage == 2 && _lastStage != 2) {
      _lastStage = 2;
      log().screen("C6");
    }
  }

  // The back arrow follows the reading direction, so right-to-left text gets the forward arrow
  // icon. The navigator is looked up at build time and may be null.
  ui::WidgetPtr topBar(ui::BuildContext& context, const Texts& texts) const {
    const bool rtl = ui::Directionality::of(context) == ui::TextDirection::rtl;
    ui::NavigatorState* navigator = ui::Navigator::maybeOf(context);
    return npBcAppBar(rtl ? AppIcons::arrowForward : ui::Icons::arrowBack,
                      [navigator] {
                        // Does nothing when there is no navigator or when this route is the only
                        // one left on it.
                        if (navigator && navigator->canPop()) navigator->pop();
                      },
                      npBcTr(texts, "c3_header"),
                      {.leadingKey = keyed(NopayCChecksPage::kBackKey)});
  }

  // The fixed bottom part: the keep button, and under it the sign-in button while values.more
  // holds.
  ui::WidgetPtr footer(ui::BuildContext& context, const Texts& texts, const NopayCPageValues& values) const {
    const NopayCChecksPageProps& p = widget().props;
    ui::WidgetList column = {NopayBigButton::create({.key = keyed(NopayCChecksPage::kKeepKey),
                                                     .label = upperCased(npTr(texts, "cta_keep"), texts.languageCode()),
                                                     .onTap = p.keep,
                                                     .height = NopayCChecksPage::kKeepHeight,
                                                     .radius = NopayCChecksPage::kKeepRadius})};
    if (values.more) {
      column.push_back(gap(4));
      column.push_back(ui::TextButton::create(
          {.key = keyed(NopayCChecksPage::kMoreKey),
           .onPressed = p.signIn,
           .style = {.foregroundColor = KorvelPalette::caption},
           .child = ui::Text::create({.data = npBcTr(texts, "c3_more", {{"m", std::to_string(values.m2)}}),
                                      .textAlign = ui::TextAlign::center,
                                      .maxLines = 2,
                                      .overflow = ui::TextOverflow::ellipsis})}));
    }
    // The system's bottom inset is added to the footer's own 14: an inset of 34 gives 48, and
    // without a MediaQuery it stays 14.
    const ui::MediaQueryData* media = ui::MediaQuery::maybeOf(context);
    const double bottom = media ? media->padding.bottom : 0;
    return ui::Padding::create(
        {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(kSide, 10, kSide, 14 + bottom)),
         .child = narrowed(ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                               .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                               .children = std::move(column)}))});
  }

  // Remembers the engine it subscribed to. By the time didUpdateWidget() runs, widget() already
  // returns the new props, so the old engine could not be found there for the removal.
  void listen() {
    _listened = widget().props.engine;
    if (!_listened) return;
    // The engine holds this callback, so it takes a weak pointer; a strong one would let the
    // engine keep the state alive. The setState body is empty because build() fetches the view
    // itself.
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _listener = _listened->addListener([weak] {
      if (auto self = weak.lock(); self && self->mounted()) self->setState([] {});
    });
  }
  // May be called with no subscription, as after listen() found no engine; it then does nothing.
  void stopListening() {
    if (_listened) _listened->removeListener(_listener);
    _listened.reset();
  }

  std::optional<NopayBcEvents> _log;
  bool _soonLogged = false;
  // The stage seen at opening, later only ever raised to 2; empty if the page opened without a
  // bcView.
  std::optional<int> _lastStage;
  // The engine that holds the listener. _listener has a meaning only while this is set.
  std::shared_ptr<NopayEngine> _listened;
  async::ChangeNotifier::ListenerId _listener{};
};

}  // namespace

std::shared_ptr<ui::StateBase> NopayCChecksPage::createState() const {
  return std::make_shared<NopayCChecksPageState>();
}

std::shared_ptr<ui::PageRoute> nopayCChecksRoute(std::shared_ptr<NopayEngine> engine, NopayCustomChecks customChecks,
                                                 NopayCPageAction keep, NopayCPageAction signIn) {
  // The actions run with the context of the page itself, not the controller's.
  ui::WidgetPtr page = ui::Builder::create(
      {.builder = [engine = std::move(engine), customChecks = std::move(customChecks), keep = std::move(keep),
                   signIn = std::move(signIn)](ui::BuildContext& context) -> ui::WidgetPtr {
        // An empty action is passed on as an empty function. Wrapping it regardless would give a
        // function that looks set but throws std::bad_function_call when run.
        ui::BuildContext* at = &context;
        std::function<void()> onKeep;
        if (keep) onKeep = [at, keep] { keep(*at); };
        std::function<void()> onSignIn;
        if (signIn) onSignIn = [at, signIn] { signIn(*at); };
        // The engine and the checks are copied, not moved, since the builder can run again and
        // needs them each time.
        return NopayCChecksPage::create(
            {.engine = engine, .keep = std::move(onKeep), .signIn = std::move(onSignIn), .customChecks = customChecks});
      }});
  return MyNavigator::rightRoute(NopayCChecksPage::kRouteName, std::move(page));
}

// Needs a navigator above the context. The route is both pushed and returned, so the caller can
// ask about it while it is open.
NopayCChecksOpened showNopayCChecksPage(ui::BuildContext& context, std::shared_ptr<NopayEngine> engine,
                                        NopayCustomChecks customChecks, NopayCPageAction keep,
                                        NopayCPageAction signIn) {
  std::shared_ptr<ui::PageRoute> route =
      nopayCChecksRoute(std::move(engine), std::move(customChecks), std::move(keep), std::move(signIn));
  async::Future<std::any> popped = ui::Navigator::of(context).push(route);
  // The popped value is dropped; callers learn only that the page has closed.
  return {.route = route, .closed = popped.then([](const std::any&) {})};
}

}  // namespace korvel::app

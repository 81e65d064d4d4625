/*
 * Shows the engine's current pick as a full page and opens and closes the route that holds it. The
 * state subscribes to the engine when it starts, asks for a rebuild on each change, and build()
 * takes a fresh view and hands its parts to the scheme, the step card and the probe list. Button
 * callbacks and the engine listener reach the state through weak pointers, whereas a running stop
 * owns the state until it ends. The two free functions at the end work on the route from outside
 * and don't need the state.
 */
#include "app/features/nopay/screens/picking/nopay_picking_page.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/flow_bc/kit/nopay_check_chip.h"
#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/flow_bc/kit/np_bc_app_bar.h"
#include "app/features/nopay/flow_bc/kit/np_flag.h"
#include "app/features/nopay/home/dialogs/nopay_dialogs.h"
#include "app/features/nopay/screens/picking/nopay_pick_scheme.h"
#include "app/features/nopay/screens/picking/nopay_pick_steps.h"
#include "app/features/nopay/screens/picking/nopay_probe_list.h"
#include "app/features/nopay/screens/picking/nopay_probe_order.h"
#include "app/features/nopay/ui/events/nopay_ui_events.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/buttons.h"
#include "app/widgets/primary_background.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;
using toolkit::l10n::Localizations;

namespace nopay_picking {

namespace {

using namespace nopay_kit;

// On a wide window the body keeps a readable width, centred.
constexpr double kMaxBodyWidth = 560;

ui::KeyRef keyed(const char* name) { return ui::ValueKey<std::string>::make(name); }

ui::WidgetPtr centred(std::string text, ui::TextStyle style) {
  return ui::Text::create({.data = std::move(text), .style = std::move(style), .textAlign = ui::TextAlign::center});
}

struct WhereProps {
  ui::KeyRef key;
  std::string code;
  std::string name;
};

// Where the user is: the home country's flag and name.
class Where final : public ui::PropsWidget<Where, ui::StatelessWidget, WhereProps> {
 public:
  using PropsWidget::PropsWidget;
  // Flexible lets a short name take just its own width, so flag and name are centred as one group.
  // Expanded would claim the rest of the row and push the flag to the edge. A long name is cut
  // with an ellipsis.
  ui::WidgetPtr build(ui::BuildContext&) const override {
    return ui::Row::create(
        {.mainAxisAlignment = ui::MainAxisAlignment::center,
         .children = {
             npFlag(props.code, 18), ui::SizedBox::create({.width = 8}),
             ui::Flexible::create({.child = ui::Text::create({.data = props.name,
                                                              .style = kitText(14, kMuted, ui::FontWeight::w500),
                                                              .maxLines = 1,
                                                              .overflow = ui::TextOverflow::ellipsis})})}});
  }
};

}  // namespace

// Keeps only what the engine's view doesn't tell: whether the pair screen was recorded and whether
// a stop is under way. It must be owned by a shared_ptr, as createState() arranges, because
// weak_from_this() and shared_from_this() depend on that.
class NopayPickingPageState final : public ui::State<NopayPickingPage> {
 public:
  void initState() override {
    // Recorded here and not in build(), so redraws don't repeat it.
    events().screen(NpScreen::a3);
    // The listener holds a weak pointer so that the subscription doesn't keep a closed page's
    // state alive.
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _listening = engine().addScopedListener([weak] {
      auto self = weak.lock();
      // A successful lock is not enough: stopTask can keep the state alive after the page has left
      // the tree, and such a state must not ask for a rebuild.
      if (self && self->mounted()) self->setState();
    });
  }

  void dispose() override {
    // The subscription ends before the base class disposes, so no engine change can reach a state
    // that is partly torn down.
    _listening.reset();
    State::dispose();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override;

 private:
  // The pointer is not checked, so the page must be created with an engine.
  NopayEngine& engine() const { return *widget().props.engine; }
  NopayUiEvents events() const { return NopayUiEvents(engine().sink()); }

  // The tap is recorded even when the page then refuses to close. The pick is not touched.
  void minimise() {
    events().tap(NpTarget::collapse);
    closeIfAllowed();
  }
  // Closes the page when it is on top and its navigator lets it go; a route over the page
  // (a dialog, a sheet) is never popped in its place.
  void closeIfAllowed() {
    // stopTask calls this after a wait, when the page may be gone and its context no longer
    // usable.
    if (!mounted()) return;
    ui::ModalRoute* route = ui::ModalRoute::of(context());
    // Outside a modal route there is nothing to compare, so the navigator is asked anyway.
    if (route != nullptr && !route->isCurrent()) return;
    if (ui::NavigatorState* navigator = ui::Navigator::maybeOf(context())) navigator->maybePop();
  }
  // Nobody waits for the result; the coroutine holds the shared pointer made here and so keeps the
  // state alive by itself.
  void stop() { stopTask(std::static_pointer_cast<NopayPickingPageState>(shared_from_this())).ignore(); }
  // Static, with the state passed by value, so the coroutine's frame owns a reference to it. A
  // member coroutine would keep a bare `this`, which could dangle once the page closes during the
  // wait.
  static Task<void> stopTask(std::shared_ptr<NopayPickingPageState> self);

  // The sheet gets a sorted copy of the rows and of the exit, so it shows the pick as it was when
  // the list was built and doesn't follow later changes.
  void showAll(const NopayPickView& pick) {
    if (!mounted()) return;
    openAllProbes(context(), nopaySortedSingles(pick), pick.exit).ignore();
  }

  toolkit::async::ListenerHandle _listening;
  // The pair screen has been recorded.
  bool _pairShown = false;
  // A stop is in progress (from its tap until it is declined, done or failed).
  bool _stopping = false;
};

Task<void> NopayPickingPageState::stopTask(std::shared_ptr<NopayPickingPageState> self) {
  // A second tap while the question is open ends here, before touching the flag, so it neither
  // opens another dialog nor clears the flag for the first run.
  if (self->_stopping) co_return;
  self->_stopping = true;
  // Kept for after the wait: the page may be gone by then.
  const std::shared_ptr<NopayEngine> engine = self->widget().props.engine;
  const NopayUiEvents events = self->events();
  // Holds a failure until `_stopping` is cleared. If the exception left directly, the flag would
  // stay set and each later tap on stop would be dropped.
  std::exception_ptr failure;
  try {
    Future<bool> asked = NopayDialogs::stopPick(self->context(), events);
    // Other work goes on during this wait: the pick can end and the page can be closed before the
    // answer comes.
    const bool confirmed = co_await asked;
    if (confirmed) {
      events.tap(NpTarget::stop);
      // The cast gives null for an engine of another kind, and a live engine may have no
      // controller. In both cases nothing is cancelled, but the page still closes.
      if (auto live = std::dynamic_pointer_cast<NopayLiveEngine>(engine); live && live->controller()) {
        live->controller()->cancelPick();
      }
      // Looks at the page afresh: if it has left the tree by now, or another route lies over it,
      // nothing is popped.
      self->closeIfAllowed();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  self->_stopping = false;
  if (failure) std::rethrow_exception(failure);
}

ui::WidgetPtr NopayPickingPageState::build(ui::BuildContext& context) {
  const Localizations& texts = ui::Localizations::of(context);
  // A copy taken once, so the parts drawn in this build agree with each other even if the engine
  // moves on.
  const NopayHomeView view = engine().view();
  const NopayPickView& pick = view.pick;
  // The page can open before a pair is chosen, so the pair screen is recorded at the first build
  // that sees one. The flag is never cleared, which keeps it to once per page even if the pair
  // goes away and comes back.
  if (pick.pair && !_pairShown) {
    _pairShown = true;
    events().screen(NpScreen::a3b);
  }

  // pickSteps returns at least four steps, so front() and back() below are valid: the search and
  // the checks.
  std::vector<StepData> steps = pickSteps(pick, view.entryHome, texts);
  // Shared by the three button callbacks below. If the state is gone, lock() gives null, the cast
  // keeps it null, and the tap does nothing.
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  // The callback captures its own copy of `pick`. The local name is a reference into `view`, which
  // ends with this build, long before a tap.
  steps.front().body =
      ProbeList::create({.pick = pick, .onShowAll = [weak, pick] {
                           if (auto self = std::static_pointer_cast<NopayPickingPageState>(weak.lock())) {
                             self->showAll(pick);
                           }
                         }});
  // The chips stay quiet until the pick is connected, which is also when the checks step becomes
  // active. Without chips the step has no body.
  if (!view.chips.empty()) {
    ui::WidgetList chips;
    for (const NopayChip& chip : view.chips) {
      chips.push_back(
          NopayCheckChip::create({.chip = chip, .countryName = view.homeCountryName, .quiet = !pick.connected}));
    }
    steps.back().body = ui::Wrap::create({.spacing = 6, .runSpacing = 6, .children = std::move(chips)});
  }

  // An undecided pick takes the plain title too, so the title may change to a pair's while the
  // page is open.
  const char* title = pick.pair ? (view.entryHome ? "pick_pair_title" : "pick_pair_title_near") : "pick_title";
  ui::WidgetList column = {Scheme::create({.pick = pick, .label = npTr(texts, "pick_header")}),
                           ui::SizedBox::create({.height = 22}),
                           centred(npTr(texts, title), kitText(21, kText, ui::FontWeight::w700, 1.25))};
  if (!pick.homeCountryName.empty()) {
    column.push_back(ui::SizedBox::create({.height = 8}));
    column.push_back(Where::create({.code = pick.homeCountryCode, .name = pick.homeCountryName}));
  }
  column.push_back(ui::SizedBox::create({.height = 18}));
  column.push_back(Steps::create({.steps = std::move(steps)}));
  column.push_back(ui::SizedBox::create({.height = 16}));
  column.push_back(centred(npTr(texts, "pick_not_counting"), kitText(13, kMuted, ui::FontWeight::w400, 1.35)));
  column.push_back(ui::SizedBox::create({.height = 8}));
  // The column stretches its children to full width; Align takes up that width so the button can
  // keep its own size in the middle.
  column.push_back(ui::Align::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .child = SecondaryTextButton::create(
           {.key = keyed(NopayPickingPage::kStopKey), .label = npTr(texts, "pick_stop"), .onPressed = [weak] {
              if (auto self = std::static_pointer_cast<NopayPickingPageState>(weak.lock())) {
                self->stop();
              }
            }})}));
  // The footnote needs a pair, known prices and a text from them. The gap is added with it, so
  // nothing is left behind when one is missing.
  if (pick.pair && view.prices) {
    if (std::optional<NopayPriceLine> footnote = view.prices->pairFootnote()) {
      column.push_back(ui::SizedBox::create({.height = 8}));
      column.push_back(centred(npPrice(texts, *footnote), kitText(12, kMuted, ui::FontWeight::w400, 1.35)));
    }
  }

  ui::WidgetPtr bar =
      npBcAppBar(AppIcons::keyboardArrowDown,
                 [weak] {
                   if (auto self = std::static_pointer_cast<NopayPickingPageState>(weak.lock())) self->minimise();
                 },
                 npTr(texts, "pick_header"),
                 {.leadingKey = keyed(NopayPickingPage::kCloseKey), .leadingTooltip = npTr(texts, "pick_minimize")});
  // The padding comes off before the limit applies: a window 1000 wide leaves 960, of which the
  // body takes 560 in the middle, while one 400 wide leaves 360 and the body fills it.
  ui::WidgetPtr body = ui::SingleChildScrollView::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(20, 8, 20, 28)),
       .child =
           ui::Align::create({.alignment = ui::AlignmentGeometry(ui::Alignment::topCenter),
                              .child = ui::ConstrainedBox::create(
                                  {.constraints = {.maxWidth = kMaxBodyWidth},
                                   .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                .children = std::move(column)})})})});
  // Expanded gives the scroll view the height left under the bar, so the content scrolls within it
  // while the bar stays in place.
  return ui::KeyedSubtree::create(
      {.key = keyed(NopayPickingPage::kPageKey),
       .child = PrimaryBackground::create(
           {.type = BgType::simple,
            .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                         .children = {bar, ui::Expanded::create({.child = body})}})})});
}

}  // namespace nopay_picking

std::shared_ptr<ui::StateBase> NopayPickingPage::createState() const {
  return std::make_shared<nopay_picking::NopayPickingPageState>();
}

// The page's props share ownership of the engine. The caller should keep the returned route, since
// closeNopayPickingPage needs it. Unlike closeIfAllowed, this expects a navigator above `context`.
std::shared_ptr<ui::PageRoute> showNopayPickingPage(ui::BuildContext& context, std::shared_ptr<NopayEngine> engine) {
  std::shared_ptr<ui::PageRoute> route =
      MyNavigator::rightRoute(NopayPickingPage::kRouteName, NopayPickingPage::create({.engine = std::move(engine)}));
  // The route's own state says whether the page is open; its pop result carries nothing.
  ui::Navigator::of(context).push(route).ignore();
  return route;
}

// Closes the page from outside, also when another route lies over it, where closeIfAllowed would
// do nothing.
void closeNopayPickingPage(const std::shared_ptr<ui::Route>& route) {
  if (!route || !route->isActive()) return;
  ui::NavigatorState* navigator = route->navigator();
  // The page never stands alone in its navigator; should it, it stays rather than blank the app.
  if (navigator == nullptr || navigator->history().size() < 2) return;
  // Removes this very route wherever it is in the history. A pop would take the topmost one, which
  // may be a dialog over the page.
  navigator->removeRoute(route);
}

}  // namespace korvel::app

// The trouble-shooter page's life and layout: it takes over the controller (starting it when
// idle), redraws on every change of it and of the server's outside-client switch, and on
// closing restores the tunnel if needed, records why it closed and disposes of the controller.

#include "app/features/autofix/page/autofix_page.h"

#include <chrono>
#include <string>
#include <utility>

#include "app/features/autofix/page/steps/autofix_page_header.h"
#include "app/features/autofix/page/autofix_page_icons.h"
#include "app/features/autofix/page/autofix_page_rules.h"
#include "app/features/autofix/page/autofix_page_state.h"
#include "app/features/autofix/page/steps/autofix_steps_card.h"
#include "app/features/autofix/page/steps/autofix_steps_summary.h"
#include "app/services/client_link/rire_connect_policy.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/fade_rise_transition.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/primary_background.h"
#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_switcher.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using namespace std::chrono_literals;

namespace autofix_page {

namespace {

constexpr auto kStepsSwitch = 320ms;
constexpr auto kBodySwitch = 360ms;
// The new body rises from this share of its height.
constexpr double kBodyRise = 0.04;
constexpr double kMaxWidth = 460;

// Builds keys compared by their text, so a rebuild that makes the same name again matches the
// element already there.
ui::KeyRef elementKey(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// Earlier children under the new one, all centred at the top.
ui::WidgetPtr stackedAtTop(ui::WidgetPtr current, ui::WidgetList previous) {
  ui::WidgetList children = std::move(previous);
  // The new child goes last because later children of a stack are painted above earlier ones; it
  // is null when the switcher has nothing current to show.
  if (current) children.push_back(std::move(current));
  return ui::Stack::create({.alignment = ui::AlignmentGeometry(ui::Alignment::topCenter), .children = std::move(children)});
}

}  // namespace

// One listener serves both sources. It holds the state weakly, so a subscription does not keep a
// closed page alive, and it checks mounted because a change may arrive when the page can no longer
// be redrawn.
void AutofixPageState::initState() {
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  auto listener = [weak] {
    // Casting the null pointer of an expired state gives null again, so the test below covers both
    // a destroyed and an unmounted page. The other callbacks of this class use the same pattern.
    auto self = std::static_pointer_cast<AutofixPageState>(weak.lock());
    if (self && self->mounted()) self->redraw();
  };
  // Both subscriptions are in place before the controller is started, so changes made by the start
  // itself already reach the page.
  _controllerListener = widget().props.controller->addScopedListener(listener);
  _rireListener = RireConnectPolicy::instance().serverEnabled().addScopedListener(listener);
  // A controller that already runs is taken over in its phase.
  if (controller().phase() == AutofixPhase::idle) controller().start().ignore();
}

void AutofixPageState::dispose() {
  // The order matters: the subscriptions go first, so that restoring and disposing cannot ask a
  // closing page to redraw, and the controller is disposed of last, after the restore has been
  // requested and the event recorded.
  _controllerListener.reset();
  _rireListener.reset();
  AutofixController& c = controller();
  c.restoreIfNeeded().ignore();
  if (!c.acted()) {
    // Stays empty when the check closed before any solution was there, so the event is then
    // recorded without a kind.
    std::optional<AutofixKind> kind;
    if (c.state() && c.state()->solution) kind = c.state()->solution->kind;
    c.event("autofix_closed", {{"status", c.closeStatus()}}, kind);
  }
  c.dispose();
}

// Carries no data: the rebuild reads everything afresh from the controller.
void AutofixPageState::redraw() { setState(); }

ui::WidgetPtr AutofixPageState::build(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  _language = texts.languageCode();
  // The route is held weakly, so the page does not prolong its life; with no route around the
  // page, the earlier value stays.
  if (ui::ModalRoute* route = ui::ModalRoute::of(context)) _route = route->weak_from_this();
  AutofixController& c = controller();
  // Read once, so that the header, the steps, the notice and the body of one build all agree on
  // the phase.
  const AutofixPhase phase = c.phase();
  const bool checking = autofixCheckingPhase(phase);
  const std::optional<AutofixState>& state = c.state();

  // The steps: the full card while the check runs (or when unfolded), else the summary.
  ui::WidgetPtr steps;
  // A finished check without a state has nothing to summarise, so it counts as not over: the full
  // card stays and cannot be folded.
  const bool over = !checking && state.has_value();
  if (over && !_stepsExpanded) {
    // The summary unfolds the card.
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    steps = StepsSummary::create({.key = elementKey(StepsSummary::kKey),
                                  .state = state,
                                  .facts = c.facts(),
                                  .onTap = [weak] {
                                    auto self = std::static_pointer_cast<AutofixPageState>(weak.lock());
                                    if (self && self->mounted()) self->setStepsExpanded(true);
                                  }});
  } else {
    // Left empty while the check runs, because folding would have no visible effect then: the full
    // card is shown whatever _stepsExpanded says.
    std::function<void()> onHide;
    if (over) {
      std::weak_ptr<ui::StateBase> weak = weak_from_this();
      onHide = [weak] {
        auto self = std::static_pointer_cast<AutofixPageState>(weak.lock());
        if (self && self->mounted()) self->setStepsExpanded(false);
      };
    }
    // Idle counts as preparing, since an idle controller is started when the page opens and a
    // build may still see the old phase. In the trouble phases the server steps are left out.
    steps = StepsCard::create({.key = elementKey(AutofixPage::kStepsKey),
                               .state = state,
                               .checking = checking,
                               .facts = c.facts(),
                               .preparing = phase == AutofixPhase::preparing || phase == AutofixPhase::idle,
                               .locationLabel = widget().props.locationLabel,
                               .showServerSteps = !autofixTroublePhase(phase),
                               .onHide = std::move(onHide)});
  }
  // The summary and the card are different children to the switcher, so folding animates, whereas
  // a redraw of the same card updates it in place.
  const ui::WidgetPtr stepsSwitch = ui::AnimatedSwitcher::create(
      {.duration = kStepsSwitch, .layoutBuilder = stackedAtTop, .child = std::move(steps)});

  // The body, reported once as a shown notice; it slides in only when its kind changes.
  ui::WidgetPtr shownBody = body(context, texts);
  // An empty fix id becomes none, so that the notice does not carry a blank one.
  const std::optional<std::string> fixId =
      state && !state->fixId.empty() ? std::optional<std::string>(state->fixId) : std::nullopt;
  // The notice gets a weak reference, because the page gives the controller up on closing and a
  // late question from the notice must not keep it alive.
  std::weak_ptr<AutofixController> weakController = widget().props.controller;
  // The wrapper is made even for a phase without a body, with an empty box in its place; the
  // switcher then still gets a new child, and the old body can animate out.
  ui::WidgetPtr reported = NoticeImpression::create(
      {.reason = noticeReason(phase),
       .severity = noticeSeverity(phase),
       .presentation = "banner",
       .screen = std::string(AutofixPage::kScreen),
       .identity = c.error().value_or(""),
       .serviceId = c.serviceId().empty() ? std::nullopt : std::optional<std::string>(c.serviceId()),
       .isStillCurrent =
           [weakController] {
             // A controller that is already gone answers false, just like one whose account is no
             // longer the current one.
             std::shared_ptr<AutofixController> kept = weakController.lock();
             return kept != nullptr && kept->isCurrentAccount();
           },
       .child = shownBody ? shownBody : ui::SizedBox::create({}),
       .attemptId = c.attemptId(),
       .fixId = fixId});
  // The key comes from the body's kind, not from the phase itself. Phases that share a key
  // therefore update the same body without replaying the transition, and a new key makes the body
  // fade and rise from 4 % of its height.
  const ui::WidgetPtr bodySwitch = ui::AnimatedSwitcher::create(
      {.duration = kBodySwitch,
       .switchInCurve = ui::Curves::easeOut,
       .switchOutCurve = ui::Curves::easeIn,
       .transitionBuilder = fadeRiseTransition(kBodyRise),
       .layoutBuilder = stackedAtTop,
       .child = ui::KeyedSubtree::create(
           {.key = elementKey("autofix-body-" + std::string(bodyKey(phase))), .child = std::move(reported)})});

  // Without a surrounding direction, left to right is assumed. In a right-to-left language the
  // back button takes the forward arrow, because back then points to the right.
  const bool rtl = ui::Directionality::maybeOf(context).value_or(ui::TextDirection::ltr) == ui::TextDirection::rtl;
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  const ui::WidgetPtr back = PrimaryIconButton::create(
      {.key = elementKey(AutofixPage::kBackKey),
       .icon = rtl ? page_icons::arrowForward : page_icons::arrowBack,
       .onPressed = [weak] {
         auto self = std::static_pointer_cast<AutofixPageState>(weak.lock());
         if (self && self->mounted()) self->close();
       }});

  // The header and the progress bar stand outside both switchers, so they change in place while
  // the steps and the body below them animate separately.
  const ui::WidgetPtr content = ui::Column::create(
      {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
       .children = {Header::create({.phase = phase,
                                    .locationLabel = widget().props.locationLabel,
                                    .actionNeeded = actionNeeded(c.chosen())}),
                    ui::SizedBox::create({.height = 14}),
                    ProgressBar::create({.value = progress(phase, state)}),
                    ui::SizedBox::create({.height = 16}),
                    stepsSwitch,
                    ui::SizedBox::create({.height = 16}),
                    bodySwitch}});

  // The expanded part gives the scroll view the height left under the top bar, so the bar stays
  // put while the content scrolls. The height factor of 1 makes the alignment as tall as its
  // content, as a scroll view sets no height. With 20 of padding on each side, the content fills
  // windows up to 500 wide and stays centred at 460 in wider ones.
  return PrimaryBackground::create(
      {.type = BgType::circle,
       .child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {KorvelAppBar::create({.key = elementKey(AutofixPage::kHeaderKey), .leading = back}),
                         ui::Expanded::create({.child = ui::SingleChildScrollView::create(
                                                   {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(20, 4, 20, 28)),
                                                    .child = ui::Align::create(
                                                        {.alignment = ui::AlignmentGeometry(ui::Alignment::topCenter),
                                                         .heightFactor = 1,
                                                         .child = ui::ConstrainedBox::create(
                                                             {.constraints = ui::BoxConstraints{.maxWidth = kMaxWidth},
                                                              .child = content})})})})}})});
}

}  // namespace autofix_page

// The subscriptions and the folding of the steps live in this state object, not in the widget, so
// they survive when the widget is built anew.
std::shared_ptr<ui::StateBase> AutofixPage::createState() const {
  return std::make_shared<autofix_page::AutofixPageState>();
}

}  // namespace korvel::app

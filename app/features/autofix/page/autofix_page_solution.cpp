// The solution section of the trouble-shooter page: the fix in view (made more specific by
// the device guidance) with its actions, the recommended other fix, and the list of the
// remaining ones.

#include <string>
#include <utility>

#include "app/features/autofix/page/autofix_device_guidance.h"
#include "app/features/autofix/page/autofix_page_icons.h"
#include "app/features/autofix/page/autofix_page_rules.h"
#include "app/features/autofix/page/autofix_page_state.h"
#include "app/features/autofix/page/look/autofix_actions.h"
#include "app/features/autofix/page/look/autofix_page_style.h"
#include "app/features/autofix/page/solution/autofix_apply_progress.h"
#include "app/features/autofix/page/solution/autofix_notice_card.h"
#include "app/features/autofix/page/solution/autofix_option_cards.h"
#include "app/features/autofix/page/solution/autofix_solution_card.h"
#include "app/services/autofix/autofix_trigger.h"
#include "app/services/client_link/rire_connect_policy.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_size.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"

namespace korvel::app::autofix_page {

namespace ui = toolkit::ui;
using namespace std::chrono_literals;

namespace {

constexpr auto kListResize = 280ms;

ui::KeyRef elementKey(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

}  // namespace

// Builds the section from top to bottom: the card of the fix in view with its actions, the
// recommended other fix, then the list of the rest. The phase decides which of them can be
// pressed, and each callback carries an option number that the controller understands.
ui::WidgetPtr AutofixPageState::solutionSection(ui::BuildContext&, const toolkit::l10n::Localizations& texts) {
  AutofixController& c = controller();
  const AutofixPhase phase = c.phase();
  const std::optional<AutofixState>& state = c.state();
  // With nothing chosen yet, option 0 is in view.
  const int choice = c.choice().value_or(0);
  std::optional<AutofixSolution> solution = c.option(choice);
  // If the controller has no such option, the state's own solution is shown instead.
  if (!solution && state) solution = state->solution;
  // Below this block both the state and the solution are known to be present. Here either may be
  // missing, so escalated is read only after the state has been tested.
  if (!state || !solution) {
    const bool escalated = state && state->escalated;
    return NoticeCard::create(
        {.key = elementKey("autofix-no-solution"),
         .icon = page_icons::supportAgent,
         .color = kAccent,
         .title = texts.tr(escalated ? "autofix_escalated_title" : "autofix_no_solution_title"),
         .text = texts.tr(escalated ? "autofix_escalated_text" : "autofix_no_solution_text"),
         .actions = {PrimaryAction::create({.label = texts.tr("autofix_verify_button"),
                                            .onPressed = guarded(&AutofixPageState::connectWhenReady)}),
                     askZelAction(texts)}});
  }

  // The device report's outcomes count only while the controller's account is current.
  const std::optional<AutofixDeviceReport> report = c.deviceReport();
  // The guidance works on the solution in view and returns the one to show, whose kind and reason
  // pick the button below. Without a report it gets no outcomes and an empty current protocol. The
  // option number stays the same, so applying still refers to the controller's option and not to
  // this adjusted copy.
  const AutofixSolution shown =
      autofixDeviceGuidance(*solution, report ? report->protocols : std::vector<AutofixProtocolOutcome>{},
                            AutofixTrigger::of(c.serviceId()).protocols(), report ? report->currentProtocol : "",
                            AutofixTrigger::now());
  const OtherOptions others = otherOptions(c, choice);
  const bool fromRussia = probedFromRussia(state);
  const PlaceName placeName = placeNames();
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  // The counterpart of guarded() for actions that need arguments, since guarded() takes a member
  // function without any. It makes the same checks: the page must still exist and be mounted when
  // the button is pressed.
  auto onThis = [weak](auto action) {
    return [weak, action] {
      auto self = std::static_pointer_cast<AutofixPageState>(weak.lock());
      if (self && self->mounted()) action(*self);
    };
  };

  ui::WidgetPtr actions;
  // Outside the ready phase the card shows how the applying goes in place of the apply button. An
  // empty onOpenRire stands for the outside client being switched off.
  if (phase != AutofixPhase::ready) {
    actions = ApplyProgress::create(
        {.phase = phase,
         .reconnectTimeout = c.error() == "reconnect_timeout",
         .onDone = guarded(&AutofixPageState::close),
         .onRetry = guarded(&AutofixPageState::start),
         .onVerify = guarded(&AutofixPageState::connectWhenReady),
         .onAskZel = guarded(&AutofixPageState::askZel),
         .onOpenRire = RireConnectPolicy::instance().isEnabled() ? guarded(&AutofixPageState::openRire) : nullptr});
  } else {
    ui::WidgetPtr main;
    // A device fix is something the user does, so neither device branch calls apply(). The reason
    // deviceAppLocation gets the applications button, and other device fixes get a button that
    // connects again to see whether the change worked.
    if (shown.kind == AutofixKind::device && shown.reason == AutofixReason::deviceAppLocation) {
      main = PrimaryAction::create(
          {.key = elementKey(AutofixPage::kOpenApplicationsKey),
           .label = texts.tr("autofix_open_applications"),
           .onPressed = onThis([choice, kind = shown.kind](AutofixPageState& s) { s.openApplications(choice, kind); })});
    } else if (shown.kind == AutofixKind::device) {
      main = PrimaryAction::create({.key = elementKey(AutofixPage::kCheckAgainKey),
                                    .label = texts.tr("autofix_verify_button"),
                                    .onPressed = guarded(&AutofixPageState::connectWhenReady)});
    } else {
      // The label follows the adjusted solution, while the press sends the option number. For a
      // protocol fix with korvel-draxo the label key is autofix_apply_draxo and the call is
      // apply(choice).
      main = PrimaryAction::create({.key = elementKey(AutofixPage::kApplyKey),
                                    .label = texts.tr(applyLabelKey(shown)),
                                    .onPressed = onThis([choice](AutofixPageState& s) { s.apply(choice); })});
    }
    ui::WidgetList quiet;
    // The toggle appears only if there is something to unfold. A recommended option does not
    // count, as it has a card of its own.
    if (!others.rest.empty()) {
      quiet.push_back(QuietAction::create({.key = elementKey(AutofixPage::kAlternativesKey),
                                           .icon = _alternativesOpen ? page_icons::unfoldLess : page_icons::tune,
                                           .label = texts.tr("autofix_other_options"),
                                           .onPressed = guarded(&AutofixPageState::toggleAlternatives)}));
    }
    quiet.push_back(askZelAction(texts));
    // The action is null while the policy is off, and a null must not get into the list of
    // children.
    if (ui::WidgetPtr rire = rireAction(texts)) quiet.push_back(std::move(rire));
    actions = ui::Column::create(
        {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
         .children = {std::move(main), ui::SizedBox::create({.height = 8}),
                      ui::Wrap::create({.alignment = ui::WrapAlignment::center,
                                        .spacing = 4,
                                        .runSpacing = 4,
                                        .children = std::move(quiet)})}});
  }

  ui::WidgetList section = {SolutionCard::create(
      {.solution = shown, .fromRussia = fromRussia, .placeName = placeName, .actions = std::move(actions)})};

  // Offered before a fix is applied and after one did not help. In between the card is left out,
  // so another fix cannot be started from it while one is being applied.
  if (others.recommended && (phase == AutofixPhase::ready || phase == AutofixPhase::notHelped)) {
    // A reference into a local, good for this build only. The callback below therefore copies the
    // number and the kind, because it runs long after the local is gone.
    const NumberedOption& recommended = *others.recommended;
    section.push_back(ui::SizedBox::create({.height = 12}));
    section.push_back(RecommendedCard::create(
        {.key = elementKey(AutofixPage::kRecommendedKeyPrefix + std::to_string(recommended.number)),
         .solution = recommended.solution,
         .fromRussia = fromRussia,
         .placeName = placeName,
         .onChoose = onThis([number = recommended.number, kind = recommended.solution.kind](AutofixPageState& s) {
           s.chooseRecommended(number, kind);
         })}));
  }

  ui::WidgetList alternatives;
  // In the ready phase the list follows the toggle. After a fix that did not help it is shown
  // regardless, since the toggle button is built in the ready phase only and the user could not
  // open the list.
  if ((_alternativesOpen && phase == AutofixPhase::ready) || phase == AutofixPhase::notHelped) {
    for (const NumberedOption& option : others.rest) {
      alternatives.push_back(ui::SizedBox::create({.height = 10}));
      alternatives.push_back(AlternativeCard::create(
          {.key = elementKey(AutofixPage::kAlternativeKeyPrefix + std::to_string(option.number)),
           .solution = option.solution,
           .placeName = placeName,
           .onChoose = onThis([number = option.number](AutofixPageState& s) { s.chooseAlternative(number); })}));
    }
  }
  // Added even when the list is empty. Folding and unfolding then change the size of a child that
  // is already in place, which is what lets the height animate instead of jumping.
  section.push_back(ui::AnimatedSize::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::topCenter),
       .duration = kListResize,
       .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(alternatives)})}));

  return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(section)});
}

}  // namespace korvel::app::autofix_page

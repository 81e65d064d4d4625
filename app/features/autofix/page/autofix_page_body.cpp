// The body of the trouble-shooter page by the controller's phase: the hint while checking,
// the notices of an offline device, a stuck tunnel, a check without a fix, a failure and the
// done outcome, or the solution section. The first matching case wins.

#include <string>
#include <utility>

#include "app/features/autofix/page/look/autofix_actions.h"
#include "app/features/autofix/page/solution/autofix_kind_texts.h"
#include "app/features/autofix/page/solution/autofix_notice_card.h"
#include "app/features/autofix/page/autofix_page_icons.h"
#include "app/features/autofix/page/autofix_page_rules.h"
#include "app/features/autofix/page/autofix_page_state.h"
#include "app/features/autofix/page/look/autofix_page_style.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/painting/text/text_align.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::autofix_page {

namespace ui = toolkit::ui;

namespace {

// A null name means no key. The test must come first, since making a std::string from a null
// pointer is undefined; primary() is called with a null key for some verify buttons.
ui::KeyRef elementKey(const char* name) { return name ? ui::ValueKey<std::string>::make(name) : nullptr; }

// A line in the secondary text colour, centred.
ui::WidgetPtr hintLine(const char* key, std::string text) {
  return ui::Padding::create(
      {.key = elementKey(key),
       .padding = ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 12}),
       .child = ui::Text::create({.data = std::move(text), .style = t(14, {.color = kSecondaryText}),
                                  .textAlign = ui::TextAlign::center})});
}

ui::WidgetPtr primary(const char* key, std::string label, std::function<void()> onPressed) {
  return PrimaryAction::create({.key = elementKey(key), .label = std::move(label), .onPressed = std::move(onPressed)});
}

// Skips a null widget, which is what rireAction() returns while its policy is off.
void addIf(ui::WidgetList& list, ui::WidgetPtr widget) {
  if (widget) list.push_back(std::move(widget));
}

// The parts of one notice card. Note the difference between the two texts: title is a translation
// key that notice() looks up, while text must already be translated, because some texts need
// arguments or a choice of their own.
struct Notice {
  const char* key = nullptr;
  ui::IconData icon;
  ui::Color color;
  const char* title = "";
  std::string text;
  std::optional<NoticeSubject> subject;
  ui::WidgetList actions;
};

// Takes the notice by value so that the text, the subject and the action widgets can be moved into
// the card. A notice without actions or subject passes them on empty.
ui::WidgetPtr notice(const toolkit::l10n::Localizations& texts, Notice n) {
  return NoticeCard::create({.key = elementKey(n.key),
                             .icon = n.icon,
                             .color = n.color,
                             .title = texts.tr(n.title),
                             .text = std::move(n.text),
                             .subject = std::move(n.subject),
                             .actions = std::move(n.actions)});
}

// The spinner line of the VPN coming back before the connection check opens.
ui::WidgetPtr restoringLine(const toolkit::l10n::Localizations& texts) {
  return ui::Row::create(
      {.key = elementKey(AutofixPage::kTooOftenRestoringKey),
       .mainAxisAlignment = ui::MainAxisAlignment::center,
       .children = {ui::CircularProgressIndicator::create({.color = kAccent, .strokeWidth = 2, .size = 18}),
                    ui::SizedBox::create({.width = 10}),
                    ui::Flexible::create({.child = ui::Text::create({.data = texts.tr("autofix_restoring_vpn"),
                                                                     .style = t(14, {.color = kBodyText})})})}});
}

}  // namespace

// Picks one body for the current phase. Several phases are tested more than once with narrower
// conditions first, so the order of the cases is part of the logic: moving the plain noSolution
// case up, for example, would hide the all-ok and settling notices. Whatever no case takes falls
// through to solutionSection().
ui::WidgetPtr AutofixPageState::body(ui::BuildContext& context, const toolkit::l10n::Localizations& texts) {
  AutofixController& c = controller();
  const AutofixPhase phase = c.phase();
  const std::optional<AutofixState>& state = c.state();
  const std::optional<AutofixNetworkFacts>& facts = c.facts();
  // Without a state the server does not count as settling.
  const bool settling = state && state->nodeSettling;
  // Tells a connection that follows a chosen fix from one made without a fix. The reconnecting and
  // notHelped cases below depend on it.
  const bool chosen = c.chosen().has_value();
  // The two callbacks differ in effect: retry starts the check again, verify asks the controller
  // to connect when ready.
  const auto retry = guarded(&AutofixPageState::start);
  const auto verify = guarded(&AutofixPageState::connectWhenReady);

  if (phase == AutofixPhase::tunnelStuck) {
    ui::WidgetList actions;
    // Once a stop has failed, the main button no longer offers to stop and reconnect but starts a
    // new check. The text of the notice below changes on the same condition, so button and text
    // stay in step.
    if (c.stopFailed()) {
      actions.push_back(primary(AutofixPage::kRetryKey, texts.tr("autofix_retry"), retry));
    } else {
      actions.push_back(primary(AutofixPage::kStopReconnectKey, texts.tr("autofix_stuck_button"),
                                guarded(&AutofixPageState::stopAndReconnect)));
    }
    actions.push_back(askZelAction(texts));
    addIf(actions, rireAction(texts));
    return notice(texts, {.key = "autofix-tunnel-stuck",
                          .icon = page_icons::syncProblem,
                          .color = kWarning,
                          .title = "autofix_stuck_title",
                          .text = texts.tr(c.stopFailed() ? "autofix_stuck_stop_failed" : "autofix_stuck_text_unknown"),
                          .actions = std::move(actions)});
  }
  // A bare line with no button, so the page offers no second stop or new check while the tunnel is
  // being stopped.
  if (phase == AutofixPhase::forceStopping) return hintLine("autofix-force-stopping", texts.tr("autofix_stuck_stopping"));
  // The one action here is to check again. The assistant and the outside client are not offered in
  // this case.
  if (phase == AutofixPhase::noInternet) {
    return notice(texts, {.key = "autofix-no-internet",
                          .icon = page_icons::wifiOff,
                          .color = kWarning,
                          .title = "autofix_no_internet_title",
                          .text = texts.tr("autofix_no_internet_text"),
                          .actions = {primary(AutofixPage::kRetryKey, texts.tr("autofix_retry"), retry)}});
  }
  // The same predicate decides in progress() whether the bar is still moving, so the hint and a
  // part-filled bar go together.
  if (autofixCheckingPhase(phase)) {
    // The preparing phase shows the direct hint whatever the facts say. In the other checking
    // phases it takes facts with wasConnected set: in the checking phase without facts, the text
    // is autofix_checking_hint.
    const bool direct = (facts && facts->wasConnected) || phase == AutofixPhase::preparing;
    return hintLine(AutofixPage::kCheckingHintKey, texts.tr(direct ? "autofix_checking_hint_direct" : "autofix_checking_hint"));
  }
  // Tested before settling, so a state with both allOk and nodeSettling set shows the all-ok
  // notice. Its text depends on the tunnel: a reading of true gives autofix_all_ok_text, while
  // missing facts or any other reading give autofix_all_ok_text_off.
  if (phase == AutofixPhase::noSolution && state && state->allOk) {
    return notice(texts, {.key = "autofix-all-ok",
                          .icon = page_icons::checkCircle,
                          .color = kSuccess,
                          .title = "autofix_all_ok_title",
                          .text = texts.tr(facts && facts->tunnel == true ? "autofix_all_ok_text" : "autofix_all_ok_text_off"),
                          .actions = {primary(AutofixPage::kDoneButtonKey, texts.tr("autofix_done_button"),
                                              guarded(&AutofixPageState::close)),
                                      askZelAction(texts)}});
  }
  // No fix was found but the server is still settling, so the user is offered a connection for
  // when it is ready instead of the no-solution notice further down.
  if (phase == AutofixPhase::noSolution && settling) {
    return notice(texts, {.key = "autofix-settling",
                          .icon = page_icons::hourglass,
                          .color = kAccent,
                          .title = "autofix_settling_title",
                          .text = texts.tr("autofix_settling_text"),
                          .actions = {primary(AutofixPage::kConnectWhenReadyKey, texts.tr("autofix_settling_connect"),
                                              verify)}});
  }
  // Waiting for a connection that is not about a chosen fix, or while the server settles. With a
  // fix chosen and nodeSettling false this case is passed over, and solutionSection() shows the
  // progress of that fix.
  if (phase == AutofixPhase::reconnecting && (settling || !chosen)) {
    return notice(texts, {.key = "autofix-settling-waiting",
                          .icon = page_icons::hourglass,
                          .color = kAccent,
                          .title = "autofix_settling_title",
                          .text = texts.tr("autofix_settling_waiting")});
  }
  // The same split as above for a connection that did not help. With a chosen fix and nodeSettling
  // true this late notice appears; with the same fix and nodeSettling false the solution section
  // appears, together with the other options to try.
  if (phase == AutofixPhase::notHelped && (settling || !chosen)) {
    return notice(texts, {.key = "autofix-settling-late",
                          .icon = page_icons::hourglass,
                          .color = kWarning,
                          .title = "autofix_settling_late_title",
                          .text = texts.tr("autofix_settling_late_text"),
                          .actions = {primary(AutofixPage::kConnectWhenReadyKey, texts.tr("autofix_settling_connect"),
                                              verify),
                                      askZelAction(texts)}});
  }
  // The connection could not be judged, so the main action is to verify it. This case takes the
  // phase whether or not a fix was chosen, so unconfirmed does not reach solutionSection().
  if (phase == AutofixPhase::unconfirmed) {
    ui::WidgetList actions = {primary(nullptr, texts.tr("autofix_verify_button"), verify), askZelAction(texts)};
    addIf(actions, rireAction(texts));
    return notice(texts, {.key = "autofix-unconfirmed",
                          .icon = page_icons::help,
                          .color = kWarning,
                          .title = "autofix_unconfirmed_title",
                          .text = texts.tr("autofix_unconfirmed_text"),
                          .actions = std::move(actions)});
  }
  // What is left of noSolution after the all-ok and settling cases above.
  if (phase == AutofixPhase::noSolution) {
    // Title and text both follow this flag. Without a state the plain no-solution wording is used.
    const bool escalated = state && state->escalated;
    ui::WidgetList actions = {primary(nullptr, texts.tr("autofix_verify_button"), verify), askZelAction(texts)};
    addIf(actions, rireAction(texts));
    return notice(texts, {.key = "autofix-no-solution",
                          .icon = page_icons::supportAgent,
                          .color = kAccent,
                          .title = escalated ? "autofix_escalated_title" : "autofix_no_solution_title",
                          .text = texts.tr(escalated ? "autofix_escalated_text" : "autofix_no_solution_text"),
                          .actions = std::move(actions)});
  }
  if (phase == AutofixPhase::failed) {
    // A missing code becomes an empty string, which matches none of the codes below. Such a
    // failure gets the retry button, the assistant and, if enabled, the outside client.
    const std::string error = c.error().value_or("");
    ui::WidgetList actions;
    // The code decides the actions. For autofix_unavailable there is no retry, but the assistant
    // and the outside client stay. For autofix_target_gone there is a retry and the assistant, but
    // no outside client. For autofix_too_often the connection check stands where the retry would
    // be.
    if (error != "autofix_unavailable" && error != "autofix_too_often") {
      actions.push_back(primary(AutofixPage::kRetryKey, texts.tr("autofix_retry"), retry));
    }
    if (error == "autofix_too_often") {
      // While leaveForConnectionCheck() waits for the restore, the spinner line replaces its
      // button, so the user sees why the page has not left yet and has nothing to press twice.
      actions.push_back(_restoringForCheck ? restoringLine(texts)
                                           : primary(AutofixPage::kTooOftenConnectionCheckKey,
                                                     texts.tr("connection_check"),
                                                     guarded(&AutofixPageState::leaveForConnectionCheck)));
    }
    actions.push_back(askZelAction(texts));
    if (error != "autofix_target_gone") addIf(actions, rireAction(texts));
    // The text gets the original optional error and its details, since failureText() turns the
    // details into minutes for a check refused as too frequent.
    return notice(texts, {.key = "autofix-failed",
                          .icon = page_icons::error,
                          .color = kWarning,
                          .title = "autofix_failed_title",
                          .text = failureText(texts, c.error(), c.errorDetails(), facts),
                          .actions = std::move(actions)});
  }
  if (phase == AutofixPhase::done) {
    std::optional<NoticeSubject> subject;
    // Shows which fix worked. After a connection made without a chosen fix there is no subject,
    // and the card has its title and text alone.
    if (const std::optional<AutofixSolution> solution = c.chosen()) {
      subject = NoticeSubject{kindIcon(solution->kind), kindTitle(texts, *solution, placeNames())};
    }
    return notice(texts, {.key = "autofix-done",
                          .icon = page_icons::checkCircle,
                          .color = kSuccess,
                          .title = "autofix_done_title",
                          .text = texts.tr("autofix_done_text"),
                          .subject = std::move(subject),
                          .actions = {primary(AutofixPage::kDoneButtonKey, texts.tr("autofix_done_button"),
                                              guarded(&AutofixPageState::close))}});
  }
  // ready, applying, checkout, and reconnecting or notHelped with a chosen fix.
  return solutionSection(context, texts);
}

}  // namespace korvel::app::autofix_page

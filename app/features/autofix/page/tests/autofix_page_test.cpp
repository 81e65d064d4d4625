// The trouble-shooter page over a real controller whose backend is the test backend's scripted
// session: the body each phase shows, the progress bar, the texts and actions of a failed
// check, the solution section with its other fixes, the device guidance, the assistant, the
// outside client and the connection check, and what closing the page records.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/features/autofix/page/autofix_device_guidance.h"
#include "app/features/autofix/page/autofix_page.h"
#include "app/features/autofix/page/steps/autofix_page_header.h"
#include "app/features/autofix/page/autofix_page_rules.h"
#include "app/features/autofix/page/tests/autofix_page_world.h"
#include "app/main/root/app_route_table.h"
#include "app/pages/rire_connect/rire_connect_page.h"
#include "app/utils/testing/app_screenshots.h"

namespace korvel::app {
namespace {

using namespace autofix_page_testing;
using backend::AutofixPoll;
using backend::AutofixScript;

// A ready state: a WireGuard switch, a new address the backend recommends, and a rebuild.
AutofixScript recommendingScript() {
  // The single poll answer is already ready, so a run with this script meets a finished check at
  // its first scripted answer and no running state comes before it.
  AutofixScript script;
  json::Json ready{{"status", "ready"},
                   {"steps", json::Json::array({step("node", "ok"), step("russia", "ok"), step("internet", "ok"),
                                                step("devices", "ok"), step("solution", "ok")})}};
  // The main fix is choice 0. The alternatives count from 1 in array order, so change_ip is choice
  // 1 and redeploy is choice 2. Tests rely on that order through keys such as
  // autofix-recommended-1 and autofix-alt-2, so reordering the array changes what those keys mean.
  ready["solution"] = {{"kind", "protocol"}, {"reason", "protocol_blocked"}, {"protocol", "wireguard"}};
  ready["alternatives"] = json::Json::array({json::Json{{"kind", "change_ip"}, {"reason", "address_blocked"}, {"recommended", true}},
                                             json::Json{{"kind", "redeploy"}, {"reason", "node_broken"}}});
  script.polls = {{.state = std::move(ready)}};
  return script;
}

// One poll answer that ends the check with the given state members.
AutofixScript endingWith(json::Json state) {
  // The status and reason come from the caller, while the steps are always set here and replace
  // any the caller passed. Two finished steps are enough for the bodies that these endings show.
  AutofixScript script;
  state["steps"] = json::Json::array({step("node", "ok"), step("internet", "ok")});
  script.polls = {{.state = std::move(state)}};
  return script;
}

// Googletest builds a new fixture for each TEST_F, but the table tests run many page worlds over
// this one tester. Each world is a local of its loop iteration, so it is destroyed before the next
// one is built on the same tester.
class AutofixPageTest : public ::testing::Test {
 protected:
  // Tall enough that the whole solution section is on screen.
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {400, 1600}}};
  // The expectations below name text keys instead of translated sentences, so a change of wording
  // in a language does not break them. A few texts carry a value, such as "wait 2 min".
  std::shared_ptr<const toolkit::l10n::Localizations> texts = keyTexts();
};

// Each row prepares a world, opens the page, drives it to a phase and then compares what is on
// screen. The absent keys matter as much as the present ones, because they pin which actions a
// phase must not offer.
TEST_F(AutofixPageTest, EachPhaseShowsItsBody) {
  struct Case {
    const char* name;
    // Runs before the page opens, so the script, the facts and the verdict are in place when the
    // page starts its check.
    std::function<void(PageWorld&)> setUp;
    // After the page opened.
    std::function<void(PageWorld&)> drive;
    AutofixPhase phase;
    std::vector<std::string> keys;
    std::vector<std::string> textsShown;
    std::vector<std::string> keysAbsent;
  };
  // Shared by the rows that need an applied fix. The rows capture it by reference, which holds
  // because it lives in the same scope as the table. It only taps, so each row then runs on to the
  // phase it expects.
  const auto runToReadyAndApply = [](PageWorld& w) {
    w.runToPhase(AutofixPhase::ready);
    w.tapKey(AutofixPage::kApplyKey);
  };
  const Case cases[] = {
      {"checking, the tunnel was down",
       [](PageWorld& w) { w.autofix().script(kService, AutofixScript::neverFinishing()); },
       [](PageWorld& w) { w.runUntil([&] { return w.controller->state().has_value() && !w.controller->state()->steps.empty(); }); },
       AutofixPhase::checking, {AutofixPage::kCheckingHintKey, AutofixPage::kStepsKey}, {"autofix_checking_hint"}, {}},
      {"checking, the tunnel was up",
       [](PageWorld& w) {
         // The script never finishes, so the page stays in checking. With wasConnected true and
         // tunnel false the hint is the direct variant, autofix_checking_hint_direct, and not the
         // one of the row above.
         w.autofix().script(kService, AutofixScript::neverFinishing());
         w.facts.wasConnected = true;
         w.facts.tunnel = false;
       },
       [](PageWorld& w) { w.runToPhase(AutofixPhase::checking); },
       AutofixPhase::checking, {AutofixPage::kCheckingHintKey}, {"autofix_checking_hint_direct"}, {}},
      {"a fix is ready", [](PageWorld& w) { w.autofix().script(kService, AutofixScript::standard()); },
       [](PageWorld& w) { w.runToPhase(AutofixPhase::ready); }, AutofixPhase::ready,
       {"autofix-solution-protocol", AutofixPage::kApplyKey, AutofixPage::kAlternativesKey, "autofix-steps-summary"},
       {"autofix_apply_draxo"}, {"autofix-alt-1", "autofix-alt-2", "autofix-recommended-0"}},
      {"no internet at all",
       [](PageWorld& w) { w.facts = {.direct = false, .api = false, .link = false}; },
       [](PageWorld& w) { w.runToPhase(AutofixPhase::noInternet); }, AutofixPhase::noInternet,
       {"autofix-no-internet", AutofixPage::kRetryKey}, {"autofix_no_internet_title"}, {AutofixPage::kAskZelKey}},
      {"a stuck tunnel",
       [](PageWorld& w) { w.facts = {.wasConnected = true, .stuck = true}; },
       [](PageWorld& w) { w.runToPhase(AutofixPhase::tunnelStuck); }, AutofixPhase::tunnelStuck,
       {"autofix-tunnel-stuck", AutofixPage::kStopReconnectKey, AutofixPage::kAskZelKey, AutofixPage::kOpenRireKey},
       {"autofix_stuck_text_unknown"}, {AutofixPage::kRetryKey}},
      {"all ok through the tunnel",
       [](PageWorld& w) {
         // The reason all_ok selects the autofix-all-ok body, where an escalated ending of the
         // same phase gets autofix-no-solution. The tunnel facts then pick the text: connected and
         // working gives autofix_all_ok_text, while the next row leaves them at their defaults and
         // gets the _off variant.
         w.autofix().script(kService, endingWith({{"status", "no_solution"}, {"reason", "all_ok"}}));
         w.facts.wasConnected = true;
         w.facts.tunnel = true;
       },
       [](PageWorld& w) { w.runToPhase(AutofixPhase::noSolution); }, AutofixPhase::noSolution,
       {"autofix-all-ok", AutofixPage::kDoneButtonKey, AutofixPage::kAskZelKey}, {"autofix_all_ok_text"},
       {AutofixPage::kOpenRireKey}},
      {"all ok with the tunnel down",
       [](PageWorld& w) { w.autofix().script(kService, endingWith({{"status", "no_solution"}, {"reason", "all_ok"}})); },
       [](PageWorld& w) { w.runToPhase(AutofixPhase::noSolution); }, AutofixPhase::noSolution, {"autofix-all-ok"},
       {"autofix_all_ok_text_off"}, {}},
      {"the server still settles",
       [](PageWorld& w) { w.autofix().script(kService, endingWith({{"status", "no_solution"}, {"reason", "node_settling"}})); },
       [](PageWorld& w) { w.runToPhase(AutofixPhase::noSolution); }, AutofixPhase::noSolution,
       {AutofixPage::kConnectWhenReadyKey}, {"autofix_settling_title", "autofix_settling_text"}, {AutofixPage::kAskZelKey}},
      {"escalated to the team",
       [](PageWorld& w) { w.autofix().script(kService, endingWith({{"status", "no_solution"}, {"escalated", true}})); },
       [](PageWorld& w) { w.runToPhase(AutofixPhase::noSolution); }, AutofixPhase::noSolution,
       {"autofix-no-solution", AutofixPage::kAskZelKey, AutofixPage::kOpenRireKey}, {"autofix_escalated_title"}, {}},
      {"the backend's check broke down",
       [](PageWorld& w) {
         // An error answer from the poll leads to failed, not to noSolution. This ordinary failure
         // offers a retry, and the connection check button stays hidden because it belongs to the
         // refusal for checking too often.
         AutofixScript s;
         s.polls = {{.status = 503, .code = "upstream_busy", .times = 3}};
         w.autofix().script(kService, std::move(s));
       },
       [](PageWorld& w) { w.runToPhase(AutofixPhase::failed); }, AutofixPhase::failed,
       {"autofix-failed", AutofixPage::kRetryKey, AutofixPage::kAskZelKey, AutofixPage::kOpenRireKey},
       {"autofix_failed_title", "autofix_failed_text_direct"}, {AutofixPage::kTooOftenConnectionCheckKey}},
      {"the fix worked", [](PageWorld& w) { w.autofix().script(kService, AutofixScript::standard()); },
       [&](PageWorld& w) {
         runToReadyAndApply(w);
         w.runToPhase(AutofixPhase::done);
       },
       AutofixPhase::done, {"autofix-done", AutofixPage::kDoneButtonKey}, {"autofix_done_title", "autofix_kind_protocol_draxo"},
       {AutofixPage::kAskZelKey}},
      {"no verdict after the fix",
       [](PageWorld& w) {
         w.autofix().script(kService, AutofixScript::standard());
         // The verdict decides the phase after the reconnect: the world's default leads to done in
         // the row above, no value leads to unconfirmed, and false leads to notHelped.
         w.verdict = std::nullopt;
       },
       [&](PageWorld& w) {
         runToReadyAndApply(w);
         w.runToPhase(AutofixPhase::unconfirmed);
       },
       AutofixPhase::unconfirmed, {"autofix-unconfirmed", AutofixPage::kAskZelKey, AutofixPage::kOpenRireKey},
       {"autofix_unconfirmed_title", "autofix_verify_button"}, {}},
      {"the fix did not help",
       [](PageWorld& w) {
         w.autofix().script(kService, AutofixScript::standard());
         // After a false verdict both alternatives are on screen without a tap on the unfold
         // button, and the main fix stays visible but has lost its apply button.
         w.verdict = false;
       },
       [&](PageWorld& w) {
         runToReadyAndApply(w);
         w.runToPhase(AutofixPhase::notHelped);
       },
       AutofixPhase::notHelped, {"autofix-solution-protocol", "autofix-alt-1", "autofix-alt-2", AutofixPage::kOpenRireKey},
       {"autofix_not_helped_title"}, {AutofixPage::kApplyKey}},
      {"reconnecting after the fix",
       [](PageWorld& w) {
         w.autofix().script(kService, AutofixScript::standard());
         // Holds the reconnect open so that the run stands still in reconnecting. Without it the
         // run would go on to the phase that the verdict selects.
         w.holdReconnect = true;
       },
       [&](PageWorld& w) {
         runToReadyAndApply(w);
         w.runToPhase(AutofixPhase::reconnecting);
       },
       AutofixPhase::reconnecting, {"autofix-solution-protocol"}, {"autofix_reconnecting"},
       {"autofix-alt-1", "autofix-alt-2", AutofixPage::kApplyKey, AutofixPage::kAlternativesKey}},
  };
  // The expectations in the loop do not abort, so one broken row still lets the others run, and
  // the trace names the row that failed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each row keeps scripts, facts and recorded events from leaking into the next
    // one. The order below is fixed: set up, open, then drive.
    PageWorld w(tester, texts);
    c.setUp(w);
    w.open();
    c.drive(w);
    EXPECT_EQ(w.phase(), c.phase) << name(w.phase());
    for (const std::string& k : c.keys) EXPECT_TRUE(w.shows(k)) << "missing " << k;
    for (const std::string& t : c.textsShown) EXPECT_TRUE(w.showsText(t)) << "missing text " << t;
    for (const std::string& k : c.keysAbsent) EXPECT_FALSE(w.shows(k)) << "shown " << k;
  }
}

TEST_F(AutofixPageTest, TheBodyKeyOfEveryPhase) {
  using P = AutofixPhase;
  // Phases with the same key share one body. In this table the four phases up to checking share
  // "checking", and the six from ready to checkout share "solution", so a run moves through them
  // without a change of body key.
  const std::pair<P, const char*> table[] = {
      {P::idle, "checking"},       {P::preparing, "checking"},      {P::starting, "checking"},
      {P::checking, "checking"},   {P::ready, "solution"},          {P::applying, "solution"},
      {P::reconnecting, "solution"}, {P::unconfirmed, "solution"},  {P::notHelped, "solution"},
      {P::checkout, "solution"},   {P::done, "done"},               {P::noSolution, "none"},
      {P::failed, "failed"},       {P::noInternet, "no_internet"},  {P::tunnelStuck, "stuck"},
      {P::forceStopping, "stuck_stopping"},
  };
  for (const auto& [phase, key] : table) EXPECT_EQ(autofix_page::bodyKey(phase), key) << name(phase);
  EXPECT_EQ(autofix_page::noticeReason(P::tunnelStuck), "autofix_tunnelStuck");
  // The severity is compared as a C string. EXPECT_STREQ looks at the characters, where EXPECT_EQ
  // on two char pointers would compare addresses.
  EXPECT_STREQ(autofix_page::noticeSeverity(P::notHelped), "error");
  EXPECT_STREQ(autofix_page::noticeSeverity(P::unconfirmed), "warning");
  EXPECT_STREQ(autofix_page::noticeSeverity(P::done), "info");
}

TEST_F(AutofixPageTest, ProgressStandsAtTheCheckedShareOfTheBackendSteps) {
  // Builds a state from step states alone and assigns the keys in the order of the array below.
  // That array has five entries, so a row may list at most five states.
  auto withSteps = [](std::vector<AutofixStepState> states) {
    AutofixState state;
    state.fixId = "f";
    const AutofixStepKey keys[] = {AutofixStepKey::node, AutofixStepKey::russia, AutofixStepKey::internet,
                                   AutofixStepKey::devices, AutofixStepKey::solution};
    for (std::size_t i = 0; i < states.size(); ++i) state.steps.push_back({.key = keys[i], .state = states[i]});
    return std::optional<AutofixState>(state);
  };
  using S = AutofixStepState;
  struct Case {
    const char* name;
    AutofixPhase phase;
    std::optional<AutofixState> state;
    double progress;
  };
  // The expected values follow (finished steps + half of a running one) / 5, with 0.04 as the
  // floor. Three finished and one running give 3.5 / 5 = 0.7, and one running gives 0.5 / 5 = 0.1
  // even though the state lists a single step. Warn and skipped count as finished, pending counts
  // as nothing, and once the check is over the bar is at 1 whatever the steps say.
  const Case cases[] = {
      {"no state yet", AutofixPhase::preparing, std::nullopt, 0.04},
      {"a state without steps", AutofixPhase::checking, withSteps({}), 0.04},
      {"the first step running", AutofixPhase::checking, withSteps({S::running}), 0.1},
      {"three done and one running", AutofixPhase::checking, withSteps({S::ok, S::warn, S::skipped, S::running}), 0.7},
      {"everything pending", AutofixPhase::checking, withSteps({S::pending, S::pending}), 0.04},
      {"the check is over", AutofixPhase::ready, withSteps({S::running}), 1},
      {"failed without a state", AutofixPhase::failed, std::nullopt, 1},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(autofix_page::progress(c.phase, c.state), c.progress) << c.name;

  // On the page: 0.04 while measuring, 0.7 with three steps done and one running, 1 after.
  PageWorld w(tester, texts);
  AutofixScript script;
  // Node, russia and internet are finished, one of them with a warning, and devices is running,
  // which makes 3.5 of 5 steps. The answer is given twice before the final one, so the middle
  // value can be read before the check ends.
  script.polls = {{.state = {{"status", "running"},
                             {"steps", json::Json::array({step("node", "ok"), step("russia", "warn"), step("internet", "ok"),
                                                          step("devices", "running"), step("solution", "pending")})}},
                   .times = 2},
                  {.state = {{"status", "no_solution"}, {"steps", json::Json::array({step("node", "ok")})}}}};
  w.autofix().script(kService, std::move(script));
  // Keeps the measurement open so that the bar can be read before any backend state exists. It
  // must be set before the page opens.
  w.holdMeasure = true;
  w.open();
  // Looks the bar up again at each call, because a rebuild can put a new widget with new props in
  // its place, and a widget kept from earlier would show the old value.
  auto shownProgress = [&] {
    return tester.widget<autofix_page::ProgressBar>(ui::find::byType<autofix_page::ProgressBar>()).props.value;
  };
  EXPECT_DOUBLE_EQ(shownProgress(), 0.04);
  // Ends the held measurement with the world's own facts, after which the run can go on to the
  // backend.
  w.heldMeasure.complete(w.facts);
  // Waits for a state that has steps, not just for a state, because without steps the bar would
  // still stand at 0.04.
  w.runUntil([&] { return w.controller->state() && !w.controller->state()->steps.empty(); });
  EXPECT_DOUBLE_EQ(shownProgress(), 0.7);
  w.runToPhase(AutofixPhase::noSolution);
  EXPECT_DOUBLE_EQ(shownProgress(), 1);
}

TEST_F(AutofixPageTest, ATooFrequentCheckSaysHowLongToWait) {
  // Seconds are rounded up to whole minutes and kept between 1 and 60: 61 s gives 2, 60 s gives 1,
  // 0 s still gives 1, and 7200 s would be 120 but gives 60. A missing value gives 10.
  const std::pair<std::optional<int>, int> minutes[] = {{61, 2}, {std::nullopt, 10}, {7200, 60}, {1, 1}, {60, 1}, {0, 1}};
  for (const auto& [seconds, expected] : minutes) {
    EXPECT_EQ(autofix_page::tooOftenMinutes(seconds), expected) << seconds.value_or(-1);
  }

  // The same conversion seen through the backend's refusal and the page. A JSON null for the
  // waiting time takes the path of the missing value, hence 10 minutes.
  const std::pair<json::Json, const char*> refusals[] = {{61, "wait 2 min"}, {nullptr, "wait 10 min"}};
  for (const auto& [retryAfter, text] : refusals) {
    SCOPED_TRACE(text);
    PageWorld w(tester, texts);
    // The limit applies to the next start, so it has to be set before the page opens and starts
    // its check.
    w.autofix().limitNextStart(retryAfter);
    w.open();
    w.runToPhase(AutofixPhase::failed);
    EXPECT_EQ(w.controller->error(), "autofix_too_often");
    EXPECT_TRUE(w.showsText(text));
    // A refusal for checking too often replaces the retry button with the connection check, while
    // the outside client stays on offer.
    EXPECT_FALSE(w.shows(AutofixPage::kRetryKey));
    EXPECT_TRUE(w.shows(AutofixPage::kTooOftenConnectionCheckKey));
    EXPECT_TRUE(w.shows(AutofixPage::kOpenRireKey));
  }
}

TEST_F(AutofixPageTest, FailureTextsAndActionsFollowTheFailureCode) {
  struct Case {
    const char* name;
    std::function<void(PageWorld&)> setUp;
    const char* code;
    const char* text;
    // Whether the retry button and the outside client's button are shown. They vary separately:
    // autofix_unavailable has no retry but offers the client, autofix_target_gone is the other way
    // round, and both leave the question to Zel available.
    bool retry;
    bool rire;
  };
  const Case cases[] = {
      {"the trouble-shooter is off for the service",
       [](PageWorld& w) { w.autofix().setAvailableFor(kService, false); }, "autofix_unavailable",
       "autofix_unavailable_text", false, true},
      {"the service went away during the check",
       [](PageWorld& w) {
         AutofixScript s;
         s.polls = {{.status = 410, .code = "autofix_target_gone", .times = 3}};
         w.autofix().script(kService, std::move(s));
       },
       "autofix_target_gone", "autofix_target_gone_text", true, false},
      {"the backend is out of reach",
       [](PageWorld& w) { w.facts.api = false; }, "api_unreachable", "autofix_api_unreachable_text", true, true},
      {"any other failure without direct internet",
       [](PageWorld& w) {
         // The backend is reachable but direct internet is not, so the general text appears
         // without the _direct ending that the 503 row of the phase table gets with the default
         // facts.
         w.facts = {.direct = false, .api = true, .link = true};
         AutofixScript s;
         s.polls = {{.status = 500, .code = "internal", .times = 3}};
         w.autofix().script(kService, std::move(s));
       },
       "internal", "autofix_failed_text", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageWorld w(tester, texts);
    c.setUp(w);
    w.open();
    w.runToPhase(AutofixPhase::failed);
    EXPECT_EQ(w.controller->error(), c.code);
    EXPECT_TRUE(w.showsText(c.text));
    EXPECT_EQ(w.shows(AutofixPage::kRetryKey), c.retry);
    EXPECT_EQ(w.shows(AutofixPage::kOpenRireKey), c.rire);
    EXPECT_TRUE(w.shows(AutofixPage::kAskZelKey));
  }

  // The texts of the codes the page names.
  const auto local = keyTexts();
  // This table hides the fixture's member of the same name until the end of the test, which is why
  // the localizations are fetched into a separate variable first.
  const std::pair<const char*, const char*> texts[] = {
      {"autofix_stale", "autofix_stale_text"}, {"network_check_failed", "autofix_network_check_failed_text"},
      {"timeout", "autofix_failed_text"}};
  for (const auto& [code, text] : texts) {
    // Calls the text function directly, without a page and with both optional arguments empty. The
    // code timeout has no text of its own here and gets the general one.
    EXPECT_EQ(autofix_page::failureText(*local, std::string(code), std::nullopt, std::nullopt), text) << code;
  }
}

TEST_F(AutofixPageTest, OtherFixesAreListedWhenTheyHelpTheUserChoose) {
  PageWorld w(tester, texts);
  w.autofix().script(kService, recommendingScript());
  w.verdict = false;
  // The reconnect is finished by hand further down, so the list of other fixes can be checked
  // while reconnecting and again after the verdict.
  w.holdReconnect = true;
  w.open();
  w.runToPhase(AutofixPhase::ready);
  // Ready: the recommended one, the rest folded away until asked for.
  EXPECT_TRUE(w.shows("autofix-recommended-1"));
  // The recommended fix has its own card from the start, while the remaining one waits behind the
  // unfold button.
  EXPECT_FALSE(w.shows("autofix-alt-2"));
  EXPECT_TRUE(w.showsText("autofix_apply_protocol"));
  w.tapKey(AutofixPage::kAlternativesKey);
  EXPECT_TRUE(w.shows("autofix-alt-2"));
  EXPECT_FALSE(w.shows("autofix-alt-1")) << "the recommended one is not listed again";
  w.tapKey(AutofixPage::kAlternativesKey);
  EXPECT_FALSE(w.shows("autofix-alt-2"));
  // The button was tapped twice, once to unfold and once to fold, and only the first tap may leave
  // an event.
  EXPECT_EQ(w.events("autofix_alternatives_opened").size(), 1u) << "folding records nothing";

  // Applying the main fix: neither is listed while it is applied, nor while reconnecting.
  w.applyDelay = 5s;
  // The delay set above keeps the run in applying after this tap, so the expectations that follow
  // can see that phase before the reconnect begins.
  w.tapKey(AutofixPage::kApplyKey);
  EXPECT_EQ(w.phase(), AutofixPhase::applying);
  EXPECT_TRUE(w.showsText("autofix_applying"));
  EXPECT_FALSE(w.shows("autofix-recommended-1"));
  EXPECT_FALSE(w.shows("autofix-alt-2"));
  // Applying ends once the delay has passed, and the held reconnect then stops the run here.
  w.runToPhase(AutofixPhase::reconnecting);
  EXPECT_FALSE(w.shows("autofix-recommended-1"));
  EXPECT_FALSE(w.shows("autofix-alt-2"));
  // It did not help: both are listed without unfolding.
  w.heldReconnect.complete(AutofixVerdict(false));
  w.runToPhase(AutofixPhase::notHelped);
  EXPECT_TRUE(w.shows("autofix-recommended-1"));
  EXPECT_TRUE(w.shows("autofix-alt-2"));
}

TEST_F(AutofixPageTest, ChoosingAnotherFixAppliesItsNumber) {
  struct Case {
    const char* name;
    // Taps that lead to the choice.
    std::vector<std::string> taps;
    // The number that the controller must report afterwards. The main fix is 0, so the recommended
    // card gives 1 and the other alternative gives 2.
    int choice;
    // The event for choosing the recommended fix belongs to its card alone. Taking an alternative
    // from the unfolded list leaves it at 0.
    std::size_t recommendedEvents;
  };
  const Case cases[] = {
      {"the recommended card", {"autofix-recommended-choose"}, 1, 1},
      {"an unfolded alternative", {AutofixPage::kAlternativesKey, "autofix-alt-2"}, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageWorld w(tester, texts);
    w.autofix().script(kService, recommendingScript());
    // Stops each run at reconnecting, where the choice has been applied but no verdict has moved
    // the page on.
    w.holdReconnect = true;
    w.open();
    w.runToPhase(AutofixPhase::ready);
    for (const std::string& tap : c.taps) {
      // This key marks the whole entry of the alternative, not a button, so the tap has to look
      // for the choose text inside it.
      if (tap == "autofix-alt-2") {
        // The alternative's own choose button.
        tester.tap(ui::find::descendant(ui::find::byKey(key(tap)), ui::find::text("autofix_choose")));
        // The tap went straight to the tester and not through tapKey, so the page has to be
        // settled by hand before the next step.
        w.settle();
      } else {
        w.tapKey(tap);
      }
    }
    w.runToPhase(AutofixPhase::reconnecting);
    EXPECT_EQ(w.controller->choice(), c.choice);
    EXPECT_EQ(w.events("autofix_recommended_chosen").size(), c.recommendedEvents);
    // Choosing a fix also folds the list again. This matters for the second row, which unfolded it
    // first.
    EXPECT_FALSE(w.page().alternativesOpen());
  }
}

TEST_F(AutofixPageTest, AStuckTunnelIsStoppedByForceAndAFailedStopOffersARetry) {
  PageWorld w(tester, texts);
  w.facts = {.wasConnected = true, .stuck = true};
  // Keeps the forced stop pending, so the stopping body can be checked before the outcome is
  // known.
  w.holdForceStop = true;
  w.open();
  w.runToPhase(AutofixPhase::tunnelStuck);
  w.tapKey(AutofixPage::kStopReconnectKey);
  EXPECT_EQ(w.phase(), AutofixPhase::forceStopping);
  EXPECT_TRUE(w.shows("autofix-force-stopping"));
  EXPECT_TRUE(w.showsText("autofix_stuck_stopping"));
  // False reports that the stop failed. The page returns to the stuck phase, but with a different
  // text and with retry in place of the stop button.
  w.heldForceStop.complete(false);
  w.runToPhase(AutofixPhase::tunnelStuck);
  EXPECT_TRUE(w.showsText("autofix_stuck_stop_failed"));
  EXPECT_TRUE(w.shows(AutofixPage::kRetryKey));
  EXPECT_FALSE(w.shows(AutofixPage::kStopReconnectKey));
  // The retry is a new run.
  w.facts = {.direct = true, .api = true, .link = true};
  // The facts and the script are changed before the tap, because the retry measures again and has
  // to find a working connection this time.
  w.autofix().script(kService, AutofixScript::neverFinishing());
  w.tapKey(AutofixPage::kRetryKey);
  w.runToPhase(AutofixPhase::checking);
  // One measurement for the first run and one for the retry, which shows that the retry does not
  // reuse the facts of the stuck run.
  EXPECT_EQ(w.measures, 2);
}

// The table checks the function with a fixed clock. The page part then checks that the guidance
// reaches the screen and that its button only records a click.
TEST_F(AutofixPageTest, TheDeviceFixTurnsIntoTheApplicationsGuidanceOnlyForTheSameRecentFailure) {
  // A fixed moment, passed in as the current time, keeps the ages exact. That makes the limit
  // testable to the second: 600 s is still recent and 601 s is not.
  const time::WallTime now = time::WallTime(std::chrono::hours(24 * 365 * 50));
  const AutofixSolution extension{.kind = AutofixKind::device, .reason = AutofixReason::deviceExtension};
  // The age is subtracted from the fixed moment, so a negative age such as -30s gives an attempt
  // 30 s in the future, which must not count.
  auto failure = [&](time::Duration age, std::string detail, std::string protocol = "wireguard") {
    return AutofixProtocolOutcome{.protocol = std::move(protocol), .connected = false, .reason = "failed",
                                  .detail = std::move(detail), .at = now - age};
  };
  const std::string located = "SYSTEM_EXTENSION_APP_LOCATION";
  // The second form of the failure that counts. The plain SYSTEM_EXTENSION_ERROR in the table gets
  // no guidance, so the request to move the app is what makes the difference.
  const std::string moved = "SYSTEM_EXTENSION_ERROR: please Move KorvelVPN to /Applications first";
  struct Case {
    const char* name;
    AutofixSolution solution;
    // The report and the trigger are two lists of attempts, and the newest attempt for the current
    // protocol must agree in both.
    std::vector<AutofixProtocolOutcome> report;
    std::vector<AutofixProtocolOutcome> trigger;
    std::string current;
    bool guided;
  };
  // The lists need not be sorted by time. In "the newest of each agrees" the report holds ages 300
  // s and 30 s and the trigger 30 s and 400 s, so both newest attempts are the 30 s one and the
  // guidance appears. With 120 s against 30 s the newest ones differ and it does not.
  const Case cases[] = {
      {"the same failure, a minute old", extension, {failure(60s, located)}, {failure(60s, located)}, "wireguard", true},
      {"the extension error asking to move the app", extension, {failure(60s, moved)}, {failure(60s, moved)}, "wireguard", true},
      {"600 s old still counts", extension, {failure(600s, located)}, {failure(600s, located)}, "wireguard", true},
      {"older than 600 s", extension, {failure(601s, located)}, {failure(601s, located)}, "wireguard", false},
      {"a newer attempt in the trigger", extension, {failure(120s, located)},
       {failure(120s, located), failure(30s, located)}, "wireguard", false},
      {"the newest of each agrees", extension, {failure(300s, "other"), failure(30s, located)},
       {failure(30s, located), failure(400s, "x")}, "wireguard", true},
      {"a connected attempt", extension,
       {AutofixProtocolOutcome{.protocol = "wireguard", .connected = true, .detail = located, .at = now - 30s}},
       {AutofixProtocolOutcome{.protocol = "wireguard", .connected = true, .detail = located, .at = now - 30s}},
       "wireguard", false},
      {"in the future", extension, {failure(-30s, located)}, {failure(-30s, located)}, "wireguard", false},
      {"another detail", extension, {failure(30s, "SYSTEM_EXTENSION_ERROR")}, {failure(30s, "SYSTEM_EXTENSION_ERROR")},
       "wireguard", false},
      {"details that differ", extension, {failure(30s, located)}, {failure(30s, located + " ")}, "wireguard", false},
      {"no current protocol", extension, {failure(30s, located)}, {failure(30s, located)}, "", false},
      {"another protocol's failure", extension, {failure(30s, located, "openvpn")}, {failure(30s, located, "openvpn")},
       "wireguard", false},
      {"no report", extension, {}, {failure(30s, located)}, "wireguard", false},
      {"another device reason",
       AutofixSolution{.kind = AutofixKind::device, .reason = AutofixReason::deviceSignin},
       {failure(30s, located)}, {failure(30s, located)}, "wireguard", false},
  };
  for (const Case& c : cases) {
    const AutofixSolution shown = autofixDeviceGuidance(c.solution, c.report, c.trigger, c.current, now);
    EXPECT_EQ(shown.reason == AutofixReason::deviceAppLocation, c.guided) << c.name;
    // Puts the original reason back into a copy and compares the whole solution, so a change to
    // any other compared member would fail the row.
    AutofixSolution rest = shown;
    rest.reason = c.solution.reason;
    EXPECT_EQ(rest, c.solution) << c.name << ": only the reason changes";
  }

  // On the page: the guidance's open-applications action records its click and nothing else.
  PageWorld w(tester, texts);
  AutofixScript script;
  script.polls = {{.state = {{"status", "ready"},
                             {"steps", json::Json::array({step("node", "ok"), step("devices", "fail")})},
                             {"solution", {{"kind", "device"}, {"reason", "device_extension"}}}}}};
  w.autofix().script(kService, std::move(script));
  // Records the failed attempt for the service before the page opens, with the detail that counts
  // as the wrong location.
  AutofixTrigger::recordConnect("wireguard", ConnectResult{ConnectResultReason::timeout, located}, kService);
  // The attempts are read back and used as the device's report, so both lists carry the same
  // detail and the same time. An attempt built separately could differ in time and not be the same
  // failure.
  const std::vector<AutofixProtocolOutcome> triggered = AutofixTrigger::of(kService).protocols();
  ASSERT_FALSE(triggered.empty());
  w.report = AutofixDeviceReport{.currentProtocol = "wireguard", .protocols = triggered};
  w.open();
  w.runToPhase(AutofixPhase::ready);
  ASSERT_TRUE(w.shows(AutofixPage::kOpenApplicationsKey));
  EXPECT_FALSE(w.shows(AutofixPage::kCheckAgainKey));
  w.tapKey(AutofixPage::kOpenApplicationsKey);
  // The button must not start a fix, so the phase stays at ready after the tap.
  EXPECT_EQ(w.phase(), AutofixPhase::ready);
  const std::vector<json::Json> clicked = w.events("autofix_apply_clicked");
  // Stops the test when the number of events is wrong, since the lines below read the first entry.
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0]["props"]["action"], "open_applications");
  EXPECT_EQ(clicked[0]["props"]["choice"], 0);
  EXPECT_EQ(clicked[0]["props"]["kind"], "device");
}

TEST_F(AutofixPageTest, ClosingRecordsWhyUnlessTheCheckActed) {
  struct Case {
    const char* name;
    bool holdMeasure;
    std::function<void(PageWorld&)> drive;
    // The closed event's status; none: no event.
    std::optional<std::string> status;
    std::optional<std::string> kind;
  };
  // While the measurement is held there is no backend state, so the event says starting and has no
  // kind. With a fix in view it carries the status ready and the kind of the main fix. After done
  // nothing is recorded.
  const Case cases[] = {
      {"in the middle of the measurement", true, [](PageWorld&) {}, "starting", std::nullopt},
      {"with a fix in view", false,
       [](PageWorld& w) {
         w.autofix().script(kService, AutofixScript::standard());
         w.runToPhase(AutofixPhase::ready);
       },
       "ready", "protocol"},
      {"after the fix worked", false,
       [](PageWorld& w) {
         w.autofix().script(kService, AutofixScript::standard());
         w.runToPhase(AutofixPhase::ready);
         w.tapKey(AutofixPage::kApplyKey);
         w.runToPhase(AutofixPhase::done);
       },
       std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageWorld w(tester, texts);
    w.holdMeasure = c.holdMeasure;
    w.open();
    c.drive(w);
    w.tapKey(AutofixPage::kBackKey);
    EXPECT_FALSE(w.pageShown());
    EXPECT_TRUE(w.closed.isReady());
    // Closing must also dispose of the controller, whatever phase the run was in.
    EXPECT_TRUE(w.controller->disposed());
    const std::vector<json::Json> closed = w.events("autofix_closed");
    if (!c.status) {
      EXPECT_TRUE(closed.empty());
      // Goes on to the next row, because without an event there are no properties to read.
      continue;
    }
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0]["props"]["status"], *c.status);
    if (c.kind) {
      EXPECT_EQ(closed[0]["props"]["kind"], *c.kind);
    } else {
      EXPECT_FALSE(closed[0]["props"].contains("kind"));
    }
  }
}

TEST_F(AutofixPageTest, APageOpenedOnARunningControllerTakesItOver) {
  PageWorld w(tester, texts);
  w.autofix().script(kService, AutofixScript::standard());
  // Setting the controller before opening makes the page use this one, which is already in the
  // middle of a run.
  w.controller = w.makeController();
  // The returned future is dropped on purpose, since the test follows the run through its phases.
  w.controller->start().ignore();
  w.runToPhase(AutofixPhase::ready);
  w.open();
  EXPECT_EQ(w.phase(), AutofixPhase::ready);
  // Run, starts and measures all stay at 1, so opening the page on a running controller neither
  // restarts the check nor measures again.
  EXPECT_EQ(w.controller->run(), 1);
  EXPECT_EQ(w.starts, 1);
  EXPECT_EQ(w.measures, 1);
  EXPECT_TRUE(w.shows(AutofixPage::kApplyKey));
}

TEST_F(AutofixPageTest, TheOutsideClientFollowsTheServersSwitch) {
  defineAppRoutes();  // the page opens the outside client by its destination name
  PageWorld w(tester, texts);
  // The stuck tunnel is used because its body offers the outside client and stays still while the
  // switch is flipped.
  w.facts = {.wasConnected = true, .stuck = true};
  w.open();
  w.runToPhase(AutofixPhase::tunnelStuck);
  ASSERT_TRUE(w.shows(AutofixPage::kOpenRireKey));
  // The policy is one shared instance, so the value is put back to true below before any assertion
  // can end the test early. The open page has to follow the switch in both directions without
  // being reopened.
  RireConnectPolicy::instance().serverEnabled().setValue(false);
  w.settle();
  EXPECT_FALSE(w.shows(AutofixPage::kOpenRireKey));
  RireConnectPolicy::instance().serverEnabled().setValue(true);
  w.settle();
  ASSERT_TRUE(w.shows(AutofixPage::kOpenRireKey));
  w.tapKey(AutofixPage::kOpenRireKey);
  EXPECT_EQ(w.topRoute(), RireConnectPage::kRouteName);
  // The service has to travel with the route, so that the outside client opens for the service
  // being checked.
  EXPECT_EQ(tester.widget<RireConnectPage>(ui::find::byType<RireConnectPage>()).props.serviceId, kService);
  EXPECT_TRUE(w.pageShown()) << "the trouble-shooter stays below";
  EXPECT_FALSE(w.controller->disposed());
}

TEST_F(AutofixPageTest, AskingZelClosesThePageWithADraft) {
  struct Case {
    const char* name;
    bool stuck;
    std::function<void(PageWorld&)> drive;
    // With a check the draft carries its fix id. Before any check there is no id to mention, and
    // the general help prompt is used.
    std::string draft;
    std::optional<std::string> kind;
  };
  const Case cases[] = {
      {"with a check", false, [](PageWorld& w) {
         w.autofix().script(kService, AutofixScript::standard());
         w.runToPhase(AutofixPhase::ready);
       }, "draft fix-100000", "protocol"},
      {"before any check", true, [](PageWorld& w) { w.runToPhase(AutofixPhase::tunnelStuck); }, "zel_prompt_help", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageWorld w(tester, texts);
    if (c.stuck) w.facts = {.wasConnected = true, .stuck = true};
    w.open();
    c.drive(w);
    w.tapKey(AutofixPage::kAskZelKey);
    // Comparing the whole list also proves that a single tap hands over exactly one draft.
    EXPECT_EQ(w.drafts, std::vector<std::string>{c.draft});
    EXPECT_FALSE(w.pageShown());
    const std::vector<json::Json> asked = w.events("autofix_ask_zel");
    ASSERT_EQ(asked.size(), 1u);
    if (c.kind) {
      EXPECT_EQ(asked[0]["props"]["kind"], *c.kind);
    }
  }
}

TEST_F(AutofixPageTest, LeavingForTheConnectionCheckBringsTheVpnBackFirst) {
  PageWorld w(tester, texts);
  // The VPN was connected when the page opened, so leaving has a connection to bring back first.
  w.facts = {.wasConnected = true, .tunnel = true, .direct = true, .api = true, .link = true};
  // Holds the restore open, so the state between the tap and leaving can be checked.
  w.holdRestore = true;
  w.autofix().limitNextStart(120);
  w.open();
  w.runToPhase(AutofixPhase::failed);
  w.tapKey(AutofixPage::kTooOftenConnectionCheckKey);
  EXPECT_TRUE(w.shows(AutofixPage::kTooOftenRestoringKey));
  EXPECT_FALSE(w.shows(AutofixPage::kTooOftenConnectionCheckKey));
  EXPECT_TRUE(w.showsText("autofix_restoring_vpn"));
  EXPECT_EQ(w.restores, 1);
  // A second tap cannot start it again: the button is gone, and the action guards itself.
  w.page().leaveForConnectionCheck();
  // The step is recorded at the tap, while the restore is still running, and the page stays open
  // until the restore ends.
  EXPECT_EQ(w.events("autofix_network_checked").back()["props"]["step"], "too_often_connection_check");
  EXPECT_TRUE(w.pageShown());
  EXPECT_EQ(w.connectionChecks, 0);

  // A failed restore leaves all the same.
  w.heldRestore.completeError(std::runtime_error("no tunnel"));
  w.settle();
  EXPECT_FALSE(w.pageShown());
  EXPECT_EQ(w.connectionChecks, 1);
  // Other events may share this name, so only those with the leaving step are counted. An event
  // without a step reads as an empty string and adds nothing. The total of 1 shows that the second
  // call above recorded nothing.
  std::size_t leaving = 0;
  for (const json::Json& e : w.events("autofix_network_checked")) {
    leaving += e["props"].value("step", "") == "too_often_connection_check" ? 1 : 0;
  }
  EXPECT_EQ(leaving, 1u);
}

// The page as users see it, phase by phase, in every look.
struct Screen {
  // Also the name under which the screenshot is saved, so it has to differ from those of the other
  // screens.
  const char* name;
  std::function<void(PageWorld&)> setUp;
  std::function<void(PageWorld&)> drive;
};

// Built once at the first call and returned by reference, so the reference a test holds to a
// screen stays valid for the whole program. Tests pick an entry by its index, so the order decides
// which screen a test number means.
const std::vector<Screen>& screens() {
  static const std::vector<Screen> all = {
      {"autofix_checking", [](PageWorld& w) { w.autofix().script(kService, AutofixScript::standard()); },
       [](PageWorld& w) {
         // Catches the check halfway: all five steps are listed and the first is already ok. The
         // order of the conditions matters, since the state must exist before its steps are read
         // and the size is checked before the first entry.
         w.runUntil([&] { return w.controller->state() && w.controller->state()->steps.size() == 5 &&
                                 w.controller->state()->steps[0].state == AutofixStepState::ok; });
       }},
      {"autofix_ready_alternatives", [](PageWorld& w) { w.autofix().script(kService, AutofixScript::standard()); },
       [](PageWorld& w) {
         w.runToPhase(AutofixPhase::ready);
         w.tapKey(AutofixPage::kAlternativesKey);
       }},
      {"autofix_reconnecting",
       [](PageWorld& w) {
         w.autofix().script(kService, AutofixScript::standard());
         w.holdReconnect = true;
       },
       [](PageWorld& w) {
         w.runToPhase(AutofixPhase::ready);
         w.tapKey(AutofixPage::kApplyKey);
         w.runToPhase(AutofixPhase::reconnecting);
       }},
      {"autofix_done", [](PageWorld& w) { w.autofix().script(kService, AutofixScript::standard()); },
       [](PageWorld& w) {
         w.runToPhase(AutofixPhase::ready);
         w.tapKey(AutofixPage::kApplyKey);
         w.runToPhase(AutofixPhase::done);
       }},
      {"autofix_not_helped",
       [](PageWorld& w) {
         // The script with a recommended fix is used so that this screen shows the recommended
         // card next to the remaining alternative.
         w.autofix().script(kService, recommendingScript());
         w.verdict = false;
       },
       [](PageWorld& w) {
         w.runToPhase(AutofixPhase::ready);
         w.tapKey(AutofixPage::kApplyKey);
         w.runToPhase(AutofixPhase::notHelped);
       }},
      {"autofix_failed",
       [](PageWorld& w) {
         AutofixScript s;
         s.polls = {{.status = 503, .code = "upstream_busy", .times = 3}};
         w.autofix().script(kService, std::move(s));
       },
       [](PageWorld& w) { w.runToPhase(AutofixPhase::failed); }},
      {"autofix_no_internet", [](PageWorld& w) { w.facts = {.direct = false, .api = false, .link = false}; },
       [](PageWorld& w) { w.runToPhase(AutofixPhase::noInternet); }},
      {"autofix_tunnel_stuck", [](PageWorld& w) { w.facts = {.wasConnected = true, .stuck = true}; },
       [](PageWorld& w) { w.runToPhase(AutofixPhase::tunnelStuck); }},
      {"autofix_all_ok",
       [](PageWorld& w) {
         w.autofix().script(kService, endingWith({{"status", "no_solution"}, {"reason", "all_ok"}}));
         w.facts.wasConnected = true;
         w.facts.tunnel = true;
       },
       [](PageWorld& w) { w.runToPhase(AutofixPhase::noSolution); }},
  };
  return all;
}

// The parameter is an index into screens(). This fixture has no tester of its own, because each
// look brings one with its screen.
class AutofixPageScreensTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(AutofixPageScreensTest, DrawsInEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  const Screen& shown = screens()[GetParam()];
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    // A new screen for each look supplies the tester and the texts of that look. It is declared
    // before the world, so it is destroyed after it and outlives the reference captured below.
    screen_testing::AppScreen screen(look, {400, 1200});
    PageWorld w(screen.tester(), screen.texts());
    // Hands the page's root widget to the screen, so that it is drawn in the current look. It must
    // be set before the page opens.
    w.showRoot = [&screen](ui::WidgetPtr root) { screen.showBare(std::move(root)); };
    shown.setUp(w);
    w.open();
    shown.drive(w);
    // Images load asynchronously, so a screenshot taken without this wait could miss some of them.
    screen.waitForImages();
    screen.screenshot(shown.name);
    screen.expectCleanAssets();
  }
}

// The range excludes its end, so it runs indices 0 to 8 for the nine entries of screens(). The two
// must change together: a screen added without raising the 9 is not drawn, and a larger number
// would read past the end of the list.
INSTANTIATE_TEST_SUITE_P(Phases, AutofixPageScreensTest, ::testing::Range<std::size_t>(0, 9));

}  // namespace
}  // namespace korvel::app

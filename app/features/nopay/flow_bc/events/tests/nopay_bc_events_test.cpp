// Each flow B/C event with its name and properties in order (the ones with a condition left
// out when it does not hold), answers cut to whole characters, and a failing sink that never
// reaches the screen that records.

#include "app/features/nopay/flow_bc/events/nopay_bc_events.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvel::app {
namespace {

// One call as the sink received it. It owns its name and properties, so both can be checked after
// the recorder has returned.
struct Logged {
  std::string name;
  json::Json props;
};

// One row of the table: a recorder call and the exact event it must produce. The strings are plain
// pointers to literals, which live as long as the program.
struct EventCase {
  // Names the row in failure messages and plays no part in the checks.
  const char* name;
  // Takes the events by const reference, so a recorder that stopped being const would no longer
  // compile here.
  std::function<void(const NopayBcEvents&)> record;
  const char* event;
  const char* props;  // as written, order included
};

// Runs the table below through a capturing sink. Rows come in pairs where a property is
// conditional: "ru" keeps entry_country and "rus" loses it, and a test exit of "fi" is written
// while nullopt or "fin" is not.
TEST(NopayBcEventsTest, EachRecorderWritesItsEventAndProperties) {
  // A new recorder needs a row here, and a changed order of assignments in a recorder needs its
  // expected text changed too.
  const EventCase cases[] = {
      {"screen alone", [](auto& e) { e.screen("C5"); }, "nopay_screen_shown", R"({"screen":"C5"})"},
      {"screen with all extras",
       [](auto& e) { e.screen("B8", {.state = "running", .compact = true, .variant = "bonus"}); },
       "nopay_screen_shown", R"({"screen":"B8","state":"running","compact":true,"variant":"bonus"})"},
      {"screen, compact false is kept", [](auto& e) { e.screen("B8", {.compact = false}); }, "nopay_screen_shown",
       R"({"screen":"B8","compact":false})"},
      {"plan, pair", [](auto& e) { e.planChosen(true, false); }, "nopay_plan_chosen",
       R"({"mode":"pair","recommended":false})"},
      {"plan, single", [](auto& e) { e.planChosen(false, true); }, "nopay_plan_chosen",
       R"({"mode":"single","recommended":true})"},
      {"quiz shown", [](auto& e) { e.quizShown(3); }, "nopay_quiz_shown", R"({"q":3})"},
      {"quiz answered", [](auto& e) { e.quizAnswered(2, "far away", 1450); }, "nopay_quiz_answered",
       R"({"q":2,"answer":"far away","ms":1450})"},
      {"long answer cut to 24", [](auto& e) { e.quizAnswered(1, "abcdefghijklmnopqrstuvwxyz", 9); },
       "nopay_quiz_answered", R"({"q":1,"answer":"abcdefghijklmnopqrstuvwx","ms":9})"},
      {"answer cut on whole characters",
       [](auto& e) { e.quizAnswered(1, "\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91"
                                        "\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91"
                                        "\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91",
                                     7); },
       "nopay_quiz_answered",
       "{\"q\":1,\"answer\":\"\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91"
       "\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\xD0\x91\","
       "\"ms\":7}"},
      {"pair toggled", [](auto& e) { e.entryInQuiz("ru", true, true); }, "nopay_pair_toggled",
       R"({"on":true,"ok":true,"entry_country":"ru","home":true,"place":"quiz"})"},
      {"pair toggled, code not two letters", [](auto& e) { e.entryInQuiz("rus", false, false); },
       "nopay_pair_toggled", R"({"on":false,"ok":true,"home":false,"place":"quiz"})"},
      {"direct toggled", [](auto& e) { e.ruDirectInQuiz("ru", false); }, "nopay_ru_direct_toggled",
       R"({"on":false,"direct_country":"ru","place":"quiz"})"},
      {"direct toggled, empty code", [](auto& e) { e.ruDirectInQuiz("", true); }, "nopay_ru_direct_toggled",
       R"({"on":true,"place":"quiz"})"},
      {"country chosen", [](auto& e) { e.countryChosen("de", std::string("fi")); }, "nopay_order_country_chosen",
       R"({"country":"de","test_exit":"fi","place":"quiz"})"},
      {"country chosen, no test exit", [](auto& e) { e.countryChosen("de", std::nullopt); },
       "nopay_order_country_chosen", R"({"country":"de","place":"quiz"})"},
      {"country chosen, bad codes", [](auto& e) { e.countryChosen("d", std::string("fin")); },
       "nopay_order_country_chosen", R"({"place":"quiz"})"},
      {"quiz skipped", [](auto& e) { e.quizSkipped(0); }, "nopay_quiz_skipped", R"({"at_q":0})"},
      {"end shown", [](auto& e) { e.endShown("expired", true); }, "nopay_end_shown",
       R"({"reason":"expired","unseen":true})"},
      {"end action", [](auto& e) { e.endAction("buy"); }, "nopay_end_action", R"({"action":"buy"})"},
      {"register gate", [](auto& e) { e.registerGate(); }, "nopay_register_shown", R"({"reason":"gate"})"},
      {"gate shown: an empty object", [](auto& e) { e.gateShown(); }, "nopay_gate_shown", "{}"},
      {"gate action", [](auto& e) { e.gateAction("later"); }, "nopay_gate_action", R"({"action":"later"})"},
      {"auth attempt", [](auto& e) { e.authAttempt("google"); }, "nopay_auth_attempt", R"({"method":"google"})"},
      {"stage 2 snackbar", [](auto& e) { e.stage2Snackbar(); }, "nopay_snackbar_shown", R"({"kind":"stage2"})"},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop, so each row starts from an empty list, and before the events
    // object, whose sink keeps a reference to it.
    std::vector<Logged> logged;
    const NopayBcEvents events([&](std::string name, json::Json props) {
      logged.push_back({std::move(name), std::move(props)});
    });
    c.record(events);
    // Exactly one event per call. This is an ASSERT because the lines below index element 0, which
    // would be out of bounds on an empty list; a failure here ends the whole test, later rows
    // included.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].name, c.event);
    // Checked apart from the text, so a wrong kind of value is reported as such.
    EXPECT_TRUE(logged[0].props.is_object());
    // Comparing the written text, not the parsed values, makes the order of the properties and the
    // absence of extra ones part of the check.
    EXPECT_EQ(logged[0].props.dump(), c.props);
  }
}

// Covers both ways log() can lose an event: a sink that throws and a sink that is not there.
TEST(NopayBcEventsTest, AFailingOrMissingSinkNeverReachesTheCaller) {
  int calls = 0;
  const NopayBcEvents failing([&](std::string, json::Json) {
    // Counted before the throw; the other way round the count would stay at 0.
    ++calls;
    throw std::runtime_error("outbox full");
  });
  // Tried with a recorder that fills properties and with one that sends an empty object, as both
  // go through the same catch.
  EXPECT_NO_THROW(failing.screen("B1"));
  EXPECT_NO_THROW(failing.gateShown());
  // Two calls show that the sink was reached both times and also that the first failure did not
  // switch later recording off. Without this, a recorder that never called its sink would pass the
  // checks above.
  EXPECT_EQ(calls, 2);
  // A null sink is stopped by the test at the top of log(), so nothing is called and nothing needs
  // catching.
  const NopayBcEvents none(nullptr);
  EXPECT_NO_THROW(none.endAction("later"));
}

}  // namespace
}  // namespace korvel::app

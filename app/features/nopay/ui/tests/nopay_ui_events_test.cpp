/*
 * Records events into an in-memory log and compares their names and the exact JSON text of their
 * properties. One table covers the recorders call by call; separate tests cover the cutting of
 * long codes, the timing of sheets and failures of the sink. Sheet timing needs an open before its
 * close and uses a virtual clock, so no test waits. The recorder is const in these tests even
 * where it remembers open sheets, because its copies share that memory.
 */
#include "app/features/nopay/ui/events/nopay_ui_events.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/time/virtual_clock.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using json::Json;

struct Recorded {
  std::string name;
  Json props;
};

// A sink that keeps what it is given, in order, so key order is checked too.
struct Log {
  std::vector<Recorded> events;
  NopayEventSink sink() {
    // The returned function keeps a pointer to this log, so the log must outlive the recorder and
    // must not be moved or copied in its place. The tests declare the log first, which destroys it
    // last.
    return [this](std::string name, Json props) { events.push_back({std::move(name), std::move(props)}); };
  }
  // Needs at least one event: back() on an empty vector is undefined behaviour.
  const Recorded& last() const { return events.back(); }
};

TEST(NopayUiEventsTest, RecordersWriteTheirEventsWithKeysInOrderAndAbsentOnesLeftOut) {
  Log log;
  const NopayUiEvents ui(log.sink());
  struct Case {
    const char* what;
    // Run later by the loop, not while the table is built. It captures the recorder and the log by
    // reference, which is fine as both live until the test ends.
    std::function<void()> record;
    std::string name;
    std::string props;  // the properties' JSON text, key order included
  };
  // Pairs of rows show when a key is left out and when it is kept. An empty detail drops
  // error_detail from a keep result, but an error event writes it as "" and leaves it out only
  // when no detail is given. Delays become whole seconds from 0 up: -5s gives 0 and 90500ms gives
  // 90. A country code must have two letters, so RUS leaves direct_country out. A service switch
  // without a kind is written as paid.
  const std::vector<Case> cases = {
      {"tap", [&] { ui.tap(NpTarget::bonusHint); }, "nopay_tap", R"({"target":"bonus_hint"})"},
      {"tap left", [&] { ui.tap(NpTarget::stop, 42); }, "nopay_tap", R"({"target":"stop","left_sec":42})"},
      {"stop tapped none", [&] { ui.stopTapped(std::nullopt); }, "nopay_stop_tapped", "{}"},
      {"screen", [&] { ui.screen(NpScreen::a4e, "signed_in", true); }, "nopay_screen_shown",
       R"({"screen":"A4e","state":"signed_in","compact":true})"},
      {"screen bare", [&] { ui.screen(NpScreen::a1); }, "nopay_screen_shown", R"({"screen":"A1"})"},
      {"unavailable", [&] { ui.unavailable(NpUnavailable::apiUnreachable); }, "nopay_unavailable_shown",
       R"({"reason":"api_unreachable"})"},
      {"timer warning", [&] { ui.timerWarning("notification"); }, "nopay_timer_warning_shown",
       R"({"left_sec":"60","where":"notification"})"},
      {"notification negative delay", [&] { ui.notificationShown("ending", -5s); }, "nopay_notification_shown",
       R"({"kind":"ending","delay_sec":0})"},
      {"notification tapped", [&] { ui.notificationTapped("ended", 90500ms); }, "nopay_notification_tapped",
       R"({"kind":"ended","delay_sec":90})"},
      {"disclosure none", [&] { ui.disclosureShown(std::nullopt); }, "nopay_disclosure_shown",
       R"({"price_state":"missing"})"},
      {"disclosure over", [&] { ui.disclosureShown(Json{{"price_state", "fresh"}, {"wait_ms", 0}}); },
       "nopay_disclosure_shown", R"({"price_state":"fresh","wait_ms":0})"},
      {"disclosure accepted", [&] { ui.disclosureAccepted(); }, "nopay_disclosure_accepted", R"({"read_ms":0})"},
      {"register", [&] { ui.registerShown(NpRegisterReason::bonus); }, "nopay_register_shown",
       R"({"reason":"bonus"})"},
      {"auth attempt", [&] { ui.authAttempt(NopayAuthMethod::emailSignup); }, "nopay_auth_attempt",
       R"({"method":"email_signup"})"},
      {"auth result", [&] { ui.authResult("cancelled", NopayAuthMethod::google, false); }, "nopay_auth_result",
       R"({"ok":false,"method":"google","err_code":"cancelled"})"},
      {"keep result empty detail", [&] { ui.keepResult("failed", "network", ""); }, "nopay_keep_result",
       R"({"result":"failed","reason":"network"})"},
      {"keep result detail", [&] { ui.keepResult("failed", "network", "timeout"); }, "nopay_keep_result",
       R"({"result":"failed","reason":"network","error_detail":"timeout"})"},
      {"checkout shown", [&] { ui.checkoutShown("pair", "sheet", "gateway", 2, true); }, "nopay_checkout_shown",
       R"({"mode":"pair","slots":2,"route":"gateway","open_mode":"sheet","price_shown":true})"},
      {"checkout shown bare", [&] { ui.checkoutShown("single", "page", std::nullopt, 1); }, "nopay_checkout_shown",
       R"({"mode":"single","slots":1,"open_mode":"page"})"},
      {"checkout step", [&] { ui.checkoutStep("invoice", std::nullopt, "inv-7"); }, "nopay_checkout_step",
       R"({"step":"invoice","invoice_id":"inv-7"})"},
      {"service switched", [&] { ui.serviceSwitched(std::nullopt, 1200, true); }, "nopay_service_switched",
       R"({"kind":"paid","ok":true,"ms":1200})"},
      {"end shown", [&] { ui.endShown("expired", true); }, "nopay_end_shown", R"({"reason":"expired","unseen":true})"},
      {"end action", [&] { ui.endAction(NpEndAction::cardTrial); }, "nopay_end_action", R"({"action":"card_trial"})"},
      {"error empty detail", [&] { ui.error("switch", "exception", ""); }, "nopay_error",
       R"({"where":"switch","err_code":"exception","error_detail":""})"},
      {"error no detail", [&] { ui.error("start", "busy"); }, "nopay_error", R"({"where":"start","err_code":"busy"})"},
      {"ru direct", [&] { ui.ruDirect("RU", true); }, "nopay_ru_direct_toggled",
       R"({"on":true,"direct_country":"RU","place":"test_settings"})"},
      {"ru direct three letters", [&] { ui.ruDirect("RUS", false, "checkout"); }, "nopay_ru_direct_toggled",
       R"({"on":false,"place":"checkout"})"},
      {"ipv6 empty code", [&] { ui.ipv6(true, "", true, true); }, "nopay_ipv6_toggled",
       R"({"on":true,"available":true,"ok":true,"place":"test_settings"})"},
      {"pair", [&] { ui.pairToggled("DE", "", false, true, true); }, "nopay_pair_toggled",
       R"({"on":true,"ok":true,"entry_country":"DE","home":false,"place":"test_settings"})"},
  };
  // All rows write into one log and each looks only at the newest event. A recorder that writes
  // nothing would therefore be compared with the event of the row before it and fail there.
  for (const Case& c : cases) {
    c.record();
    // ASSERT ends the test here, before last() could read an empty log.
    ASSERT_FALSE(log.events.empty()) << c.what;
    EXPECT_EQ(log.last().name, c.name) << c.what;
    EXPECT_EQ(log.last().props.dump(), c.props) << c.what;
  }
}

TEST(NopayUiEventsTest, ErrorCodesAreCutToFortyCharacters) {
  Log log;
  const NopayUiEvents ui(log.sink());
  // Ten characters over the limit, so the expected 40 can only come from a cut. Both recorders
  // that take the code are checked, as each must apply the limit.
  const std::string fifty(50, 'x');
  ui.ipv6(false, fifty, false, true);
  EXPECT_EQ(log.last().props["err_code"], std::string(40, 'x'));
  ui.pairToggled("DEU", fifty, true, false, false);
  EXPECT_EQ(log.last().props["err_code"], std::string(40, 'x'));
  // A code of the wrong length is dropped whole; it is not shortened to DE, which could name a
  // country nobody chose.
  EXPECT_FALSE(log.last().props.contains("entry_country")) << "a three-letter code is not a country";
}

TEST(NopayUiEventsTest, SheetCloseMeasuresFromTheLatestOpenAndOnlyOnce) {
  // Time moves only through setWallTime, so the expected milliseconds are exact.
  time::VirtualClock clock;
  Log log;
  const NopayUiEvents ui(log.sink(), &clock);
  const NopayUiEvents copy = ui;  // copies share the open sheets

  // A close without an open is still recorded; only the duration is missing, so unknown and 0 ms
  // stay different.
  ui.sheetClosed(NpSheet::signin, "dismissed");
  EXPECT_EQ(log.last().props.dump(), R"({"sheet":"signin","action":"dismissed"})") << "never opened: no open_ms";

  ui.sheetOpened(NpSheet::lastMinute);
  EXPECT_EQ(log.last().name, "nopay_sheet_opened");
  EXPECT_EQ(log.last().props.dump(), R"({"sheet":"last_minute"})");
  clock.setWallTime(clock.wallNow() + 5s);
  // This sheet was first opened 5 s earlier. Closing it 1250 ms from now would give 6250 if the
  // first open still counted; the latest open gives 1250.
  ui.sheetOpened(NpSheet::lastMinute);
  // Opened at the same moment as the restart above, and closed last, to show that closing another
  // sheet leaves its time alone.
  ui.sheetOpened(NpSheet::otherVpn);
  clock.setWallTime(clock.wallNow() + 1250ms);
  copy.sheetClosed(NpSheet::lastMinute, "keep");
  EXPECT_EQ(log.last().props.dump(), R"({"sheet":"last_minute","action":"keep","open_ms":1250})")
      << "the second open restarts the timing; a copy closes what the original opened";
  // The close through the copy already took the open time. Had the copy kept its own, this close
  // would report 1250 again.
  ui.sheetClosed(NpSheet::lastMinute, "later");
  EXPECT_FALSE(log.last().props.contains("open_ms")) << "the open time is used once";
  ui.sheetClosed(NpSheet::otherVpn, "dismissed");
  EXPECT_EQ(log.last().props["open_ms"], 1250) << "each sheet is timed on its own";
}

TEST(NopayUiEventsTest, AnOffEngineOrAFailingSinkNeverDisturbsTheCaller) {
  // Built without a sink, so there is nowhere to write. Calls on it must still return normally,
  // the open and close of a sheet included.
  const NopayUiEvents off;
  EXPECT_NO_THROW({
    off.tap(NpTarget::start);
    off.sheetOpened(NpSheet::signin);
    off.sheetClosed(NpSheet::signin, "google");
    off.error("start", "exception", "std::runtime_error");
  });
  int calls = 0;
  const NopayUiEvents failing([&](std::string, Json) {
    // Counted before the throw, so a failed delivery still shows up. Two events must give 2: a
    // retry would raise the count, and a recorder that stopped after the first failure would leave
    // it at 1.
    ++calls;
    throw std::runtime_error("outbox full");
  });
  EXPECT_NO_THROW(failing.snackbar("keep_busy"));
  EXPECT_NO_THROW(failing.cta("banner"));
  EXPECT_EQ(calls, 2) << "each event reaches the sink once, no retry";
}

}  // namespace
}  // namespace korvel::app

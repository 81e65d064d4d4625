// The Draxo diagnostics sheet: how journal lines split into time, message and fields, how
// much of the journal the assistant's draft takes, and the sheet itself opened from a page
// against the runner's Draxo channel (the fake runner) and the fake secure storage: copy,
// a refused clipboard, clear, the stored mode and the draft that reaches the assistant.

#include "app/widgets/settings/draxo_diagnostics/draxo_diagnostics_sheet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/assistant/zel_controller.h"
#include "app/pages/settings_page/openers/draxo_diagnostics_opener.h"
#include "app/services/draxo/options/draxo_diagnostic_settings.h"
#include "app/services/draxo/options/draxo_start_options.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/services/clipboard.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using korvel::testing::fakes::Reply;
using toolkit::channels::EncodableList;
using toolkit::channels::EncodableValue;
using Fields = std::vector<std::pair<std::string, std::string>>;

// All three parts are checked for every line, so a token that lands in the wrong part fails even
// when nothing is lost. In "step done a=1 tail" the last token has no equals sign, so the run of
// fields is empty and a=1 stays in the message.
TEST(DraxoJournalEntryTest, SplitsALineIntoTimeMessageAndFields) {
  struct Case {
    const char* line;
    std::optional<std::string> time;
    std::string message;
    Fields fields;
  };
  // In the first case the time stamp goes first, then b=x and a=1 are taken from the end until
  // "done," stops the run, and the one comma that closed the message is dropped. Only one comma
  // goes: "comma,," keeps the other.
  const Case cases[] = {
      {"12-31 23:59:59.250 step done, a=1 b=x", "12-31 23:59:59.250", "step done", {{"a", "1"}, {"b", "x"}}},
      {"step done a=1 tail", std::nullopt, "step done a=1 tail", {}},
      // The first token already is a field: the whole rest is the message.
      {"01-02 03:04:05 a=1", "01-02 03:04:05", "a=1", {}},
      {"carrier ready, pool=DRAXO/2 n=", std::nullopt, "carrier ready", {{"pool", "DRAXO/2"}, {"n", ""}}},
      {"   dial ok key=v  ", std::nullopt, "dial ok", {{"key", "v"}}},
      // Two digits in every part of the time, and white space after it.
      {"1-02 03:04:05 dial a=1", std::nullopt, "1-02 03:04:05 dial", {{"a", "1"}}},
      {"01-02 03:04:05.x dial", std::nullopt, "01-02 03:04:05.x dial", {}},
      {"01-02 03:04:05", std::nullopt, "01-02 03:04:05", {}},
      // Keys of letters, digits and "_.-/" only; the value runs to the token's end.
      {"route set a:b=1", std::nullopt, "route set a:b=1", {}},
      {"route set net/v4.x-y_z=10.0.0.1=x", std::nullopt, "route set", {{"net/v4.x-y_z", "10.0.0.1=x"}}},
      {"only, one, comma,, a=1", std::nullopt, "only, one, comma,", {{"a", "1"}}},
      {"", std::nullopt, "", {}},
      {"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 x=\xD9\x85", std::nullopt, "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",
       {{"x", "\xD9\x85"}}},
  };
  for (const Case& c : cases) {
    const DraxoJournalEntry entry = DraxoJournalEntry::parse(c.line);
    // The cases have no names, so the line itself is printed with a failure.
    EXPECT_EQ(entry.time, c.time) << c.line;
    EXPECT_EQ(entry.message, c.message) << c.line;
    EXPECT_EQ(entry.fields, c.fields) << c.line;
  }
}

// The draft is the intro followed by a line break and a journal line for each line taken, from the
// newest back. The first line that does not fit ends the draft, so the assistant gets an unbroken
// stretch of the newest lines.
TEST(DraxoZelDraftTest, TakesWholeNewestLinesWithinTheLimit) {
  const std::string intro = "intro";
  struct Case {
    const char* name;
    std::vector<std::string> lines;  // oldest first
    std::string draft;
  };
  // Longer than the limit on its own. The older "old" would still fit, but it is not taken past
  // the line that was left out.
  const std::string big(8000, 'x');
  // The one byte taken off besides the intro is the line break before the line, so intro, break
  // and line together make exactly the limit and "old" has no room left.
  const std::string nearly(kDraxoZelDraftMaxBytes - intro.size() - 1, 'y');
  // Two bytes a character: 3797 of them fill the limit with the intro and the line break.
  const std::string arabic = [] {
    std::string s;
    // Each turn adds two bytes: 3797 turns give 7594, and with 5 for the intro and 1 for the line
    // break the draft has 7600. Adding the older "z" would take two more, its own line break
    // included.
    for (int i = 0; i < 3797; ++i) s += "\xD9\x85";
    return s;
  }();
  // The empty-line case shows that a break is written for each line and not only between texts:
  // the intro, a break and nothing, then a break and "a".
  const Case cases[] = {
      {"newest first", {"old", "new"}, "intro\nnew\nold"},
      {"a newest line past the limit gives the intro alone", {"old", big}, "intro"},
      {"exactly at the limit", {"old", nearly}, "intro\n" + nearly},
      {"multi-byte characters counted in bytes", {"z", arabic}, "intro\n" + arabic},
      {"an empty line adds its line break", {"a", ""}, "intro\n\na"},
      {"no lines", {}, "intro"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(draxoDiagnosticsZelDraft(c.lines, intro), c.draft) << c.name;
    EXPECT_LE(draxoDiagnosticsZelDraft(c.lines, intro).size(), kDraxoZelDraftMaxBytes) << c.name;
  }
  // One more byte than fits: the line is left out whole.
  EXPECT_EQ(draxoDiagnosticsZelDraft({"old", nearly + "y"}, intro), "intro");
}

// A clipboard that refuses every text, as a system clipboard held by another program does.
class RefusingClipboard final : public ui::Clipboard {
 public:
  // This call has no result, so the text is dropped without a sign; a caller learns of the refusal
  // only through trySetText.
  void setText(std::string) override {}
  bool trySetText(std::string) override { return false; }
  std::optional<std::string> text() const override { return std::nullopt; }
};

// Most texts differ from their keys, so a test sees that the right key was looked up and that
// {protocol} was filled in: with DRAXO/1 the last-session text reads "last DRAXO/1".
std::shared_ptr<const toolkit::l10n::Localizations> keyTexts() {
  return widget_testing::texts({{"draxo_diagnostic", "draxo_diagnostic"},
                                {"draxo_diagnostic_empty", "draxo_diagnostic_empty"},
                                {"draxo_diagnostic_protocol", "protocol {protocol}"},
                                {"draxo_diagnostic_not_connected", "not connected"},
                                {"draxo_diagnostic_last_protocol", "last {protocol}"},
                                {"draxo_diagnostic_zel_intro", "zel intro"},
                                {"draxo_diagnostic_send_zel", "send"},
                                {"draxo_mode_auto", "auto"},
                                {"draxo_mode_d1", "d1"},
                                {"draxo_mode_d2", "d2"},
                                {"copy_failed", "copy_failed"}});
}

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Whether the copy button shows its check mark.
bool copyChecked() {
  // The search stays below the copy button, so a check mark elsewhere in the sheet does not count.
  return find::descendant(find::byKey(key(DraxoDiagnosticsSheet::kCopyKey)),
                          find::byWidgetPredicate([](const ui::Widget& w) {
                            // The predicate meets widgets of other types too; for those the cast
                            // gives null and they do not match.
                            const auto* icon = dynamic_cast<const ui::Icon*>(&w);
                            return icon && icon->props.icon == ui::Icons::check;
                          }))
      .exists();
}

// Whether the mode's option is marked as the selected one.
bool modeSelected(const std::string& mode) {
  return find::descendant(find::byKey(key(std::string(DraxoDiagnosticsSheet::kModeKeyPrefix) + mode)),
                          find::byWidgetPredicate([](const ui::Widget& w) {
                            const auto* icon = dynamic_cast<const ui::Icon*>(&w);
                            return icon && icon->props.icon == AppIcons::radioChecked;
                          }))
      .exists();
}

// Opens the sheet over a real page with the Draxo channel and the storage faked. A test scripts
// the journal, the engine's status and the stored mode first, then calls open(), taps by key and
// looks at the widgets, the fakes and the assistant. The members are declared below the
// constructor but are ready before its body runs, so the body can hand them to the static
// services.
class DraxoDiagnosticsSheetTest : public ::testing::Test {
 protected:
  DraxoDiagnosticsSheetTest() {
    DraxoStartOptions::configure({.storage = storage});
    DraxoVPNProtocol::configure({.messenger = &runner.appMessenger(), .clock = &tester.executor().clock()});
    // The assistant is one shared instance, so its open state and its draft would carry over from
    // one test to the next; both are cleared before and after each test.
    ZelController::instance().close();
    ZelController::instance().setDraft("");
  }
  ~DraxoDiagnosticsSheetTest() override {
    // The order matters: the sheet goes first, then the work still queued runs, and only then do
    // the static services let go of the runner and the storage, which are destroyed after this
    // body.
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
    DraxoVPNProtocol::configure({});
    DraxoStartOptions::reset();
    ZelController::instance().close();
    ZelController::instance().setDraft("");
  }

  // What the engine answers for its state.
  void engine(const std::string& status) { runner.draxo.script("status", {Reply::value(EncodableValue(status))}); }

  // Takes the lines oldest first, as the journal holds them. Call it before open(), since the
  // sheet reads the journal while it opens.
  void journal(const std::vector<std::string>& lines) {
    EncodableList list;
    for (const auto& line : lines) list.emplace_back(line);
    runner.draxo.script("diagnostics", {Reply::value(EncodableValue(list))});
  }

  // A page with one button that opens the sheet, the way the settings page does.
  void open() {
    // The page is an empty box whose builder hands out its context. The navigator gives the sheet
    // a place to open in, and the snack bar messenger stands above it so that a refused copy can
    // be reported.
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = keyTexts(),
         .child = ui::SnackBarMessenger::create({.child = ui::Navigator::create(
                                                     {.routes = {{"/", [this](ui::BuildContext&) {
                                                                    return ui::Builder::create(
                                                                        {.builder = [this](ui::BuildContext& page) {
                                                                           page_ = &page;
                                                                           return ui::SizedBox::expand();
                                                                         }});
                                                                  }}}})})}));
    // The page must be built once before the next line, since page_ is set by its builder.
    tester.pump();
    opened = showDraxoDiagnosticsSheet(*page_);
    // The queued reads run first, so that the sheet has its journal and mode, and the frames of
    // its opening follow.
    tester.idle();
    tester.pumpAndSettle();
  }
  bool shown() { return find::byKey(key(DraxoDiagnosticsSheet::kKey)).exists(); }
  // Runs the work the tap started and builds one frame. It does not wait for animations, so a test
  // that closes the sheet calls pumpAndSettle() itself.
  void tap(const std::string& name) {
    tester.tap(find::byKey(key(name)));
    tester.idle();
    tester.pump();
  }
  ui::Clipboard& clipboard() { return ui::clipboardOf(tester.binding()); }

  // First of the members because the ones below take its executor; being first, it is also
  // destroyed last.
  ui::WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  korvel::testing::fakes::FakeRunner runner{tester.executor()};
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(tester.executor());
  ui::BuildContext* page_ = nullptr;
  // The opener's result. It is ready once the sheet has closed, or when the page went away before
  // the sheet could open.
  toolkit::async::Future<void> opened;
};

TEST_F(DraxoDiagnosticsSheetTest, ShowsTheJournalNewestFirstWithItsStatus) {
  // There is no protocol line here: the pool line alone gives both the card's protocol, DRAXO/1+2,
  // and its pool text, which is the message without the word "pool".
  journal({"01-02 03:04:05 start", "01-02 03:04:06 pool DRAXO/1+2 hybrid 2 carriers", "01-02 03:04:07 dial ok, n=2"});
  engine("connected");
  storage->seed(DraxoDiagnosticSettings::kModeKey, "d2");
  open();
  ASSERT_TRUE(shown());
  EXPECT_TRUE(find::text("protocol DRAXO/1+2").exists());
  EXPECT_TRUE(find::text("DRAXO/1+2 hybrid 2 carriers").exists());
  // Newest first: the last line's message is above the first line's.
  EXPECT_LT(tester.getRect(find::text("dial ok")).top, tester.getRect(find::text("start")).top);
  // The trailing n=2 is shown apart from its message, which is why the dial line is found above as
  // "dial ok" without its comma.
  EXPECT_TRUE(find::text("n ", true).exists());
  // The stored mode is the selected one.
  EXPECT_TRUE(modeSelected("d2"));
  EXPECT_FALSE(modeSelected("auto"));
}

// After a disconnect the journal still holds the last session's protocol and pool: the card
// says the tunnel is down and shows them as the last session's, never as a live connection.
TEST_F(DraxoDiagnosticsSheetTest, WithoutARunningTunnelTheFactsAreTheLastSessions) {
  // A status that is no known state counts as not connected, just like the two real ones.
  for (const std::string status : {"disconnected", "disconnecting", "no such state"}) {
    SCOPED_TRACE(status);
    // The two facts come from different lines and may disagree: the pool line names DRAXO/2, while
    // the later protocol line says the session fell back to DRAXO/1. The card shows the protocol
    // of the one and the pool text of the other.
    journal({"01-02 03:04:05 pool DRAXO/2 single 1 carrier", "01-02 03:04:06 protocol DRAXO/1, fallback",
             "01-02 03:04:09 tunnel stopped"});
    engine(status);
    open();
    ASSERT_TRUE(shown());
    // This is the wording for a live connection, so it must be absent even though the protocol is
    // known.
    EXPECT_FALSE(find::text("protocol DRAXO/1").exists());
    EXPECT_TRUE(find::text("not connected").exists());
    EXPECT_TRUE(find::text("last DRAXO/1").exists());
    EXPECT_TRUE(find::text("DRAXO/2 single 1 carrier").exists());
    // The sheet is closed before the next status, since each round opens its own.
    tap(DraxoDiagnosticsSheet::kCloseKey);
    tester.pumpAndSettle();
  }
}

TEST_F(DraxoDiagnosticsSheetTest, CopiesTheJournalAndShowsTheCheckForTwoSeconds) {
  journal({"first", "second"});
  open();
  tap(DraxoDiagnosticsSheet::kCopyKey);
  // The copied text has the order of the sheet, newest first, with a line break between the lines
  // and none at the end.
  EXPECT_EQ(clipboard().text(), "second\nfirst");
  EXPECT_TRUE(copyChecked());
  // Just past the two seconds for which the check mark stays.
  tester.pump(std::chrono::milliseconds(2100));
  EXPECT_FALSE(copyChecked());
}

TEST_F(DraxoDiagnosticsSheetTest, ARefusedClipboardIsReportedAndNoCheckIsShown) {
  journal({"first"});
  // Replaced before the sheet opens, so that the copy below meets the refusal.
  tester.binding().setService<ui::Clipboard>(std::make_shared<RefusingClipboard>());
  open();
  tap(DraxoDiagnosticsSheet::kCopyKey);
  tester.pump(std::chrono::milliseconds(300));
  EXPECT_TRUE(find::text("copy_failed").exists());
  EXPECT_FALSE(copyChecked());
}

TEST_F(DraxoDiagnosticsSheetTest, ClearAsksTheRunnerAndEmptiesTheSheetEvenWhenItFails) {
  // The second round has the runner answer with an error, and the sheet must end up just as empty
  // as in the first.
  for (const bool fails : {false, true}) {
    journal({"pool DRAXO/2 race 2 carriers"});
    if (fails) runner.draxo.script("clearDiagnostics", {Reply::error("CORE_MISSING", "no core")});
    open();
    ASSERT_TRUE(find::text("DRAXO/2 race 2 carriers").exists());
    // The runner serves both rounds and its count goes on, so each round compares with its own
    // start.
    const std::size_t before = runner.draxo.callCount("clearDiagnostics");
    tap(DraxoDiagnosticsSheet::kClearKey);
    EXPECT_EQ(runner.draxo.callCount("clearDiagnostics"), before + 1);
    EXPECT_TRUE(find::text("draxo_diagnostic_empty").exists());
    EXPECT_FALSE(find::text("DRAXO/2 race 2 carriers").exists()) << "the status card goes with the lines";
    // With no lines, copying copies the empty text; clear and send do nothing.
    tap(DraxoDiagnosticsSheet::kClearKey);
    tap(DraxoDiagnosticsSheet::kZelKey);
    // Still one call: the second tap on clear, with no lines left, did not reach the runner.
    EXPECT_EQ(runner.draxo.callCount("clearDiagnostics"), before + 1);
    EXPECT_TRUE(shown());
    EXPECT_FALSE(ZelController::instance().isOpen());
    tap(DraxoDiagnosticsSheet::kCopyKey);
    EXPECT_EQ(clipboard().text(), "draxo_diagnostic_empty");
    tap(DraxoDiagnosticsSheet::kCloseKey);
    tester.pumpAndSettle();
    EXPECT_FALSE(shown());
    // Closing the sheet completes the future that the opener returned.
    EXPECT_TRUE(opened.isReady());
  }
}

TEST_F(DraxoDiagnosticsSheetTest, APickedModeIsStoredAndTheSameOneStoresNothing) {
  journal({});
  open();
  // Opening the sheet may already have used the storage, so only the calls after this point count.
  const std::size_t callsBefore = storage->calls().size();
  tap("draxo-mode-auto");
  EXPECT_EQ(storage->calls().size(), callsBefore) << "auto was already the mode";
  tap("draxo-mode-d1");
  EXPECT_EQ(storage->stored(DraxoDiagnosticSettings::kModeKey), "d1");
  EXPECT_TRUE(modeSelected("d1"));
  // From here the storage refuses changes, so the pick of d2 shows in the sheet while d1 stays
  // stored.
  storage->setFaults({.refuseWrites = true, .refuseDeletes = true});
  tap("draxo-mode-d2");
  // Not stored, not reported: the sheet keeps the pick.
  EXPECT_EQ(storage->stored(DraxoDiagnosticSettings::kModeKey), "d1");
  EXPECT_TRUE(modeSelected("d2"));
  // The faults must go before the next pick, because returning to auto deletes the stored value.
  storage->clearFaults();
  tap("draxo-mode-auto");
  // Auto is kept as the absence of a value, not as the text "auto".
  EXPECT_EQ(storage->stored(DraxoDiagnosticSettings::kModeKey), std::nullopt);
}

TEST_F(DraxoDiagnosticsSheetTest, SendingClosesTheSheetAndPutsTheDraftInTheAssistant) {
  journal({"first", "second"});
  open();
  tap(DraxoDiagnosticsSheet::kZelKey);
  tester.pumpAndSettle();
  EXPECT_FALSE(shown());
  EXPECT_TRUE(ZelController::instance().isOpen());
  // The draft is the intro and then the lines newest first, the same order that copying gives.
  EXPECT_EQ(ZelController::instance().draft(), "zel intro\nsecond\nfirst");
}

TEST_F(DraxoDiagnosticsSheetTest, WithoutAnEngineTheSheetOpensEmpty) {
  // Takes back what the fixture configured, so the sheet opens with no channel to ask. It must
  // still open, with the empty text and, as nothing is stored, the auto mode.
  DraxoVPNProtocol::configure({});
  open();
  ASSERT_TRUE(shown());
  EXPECT_TRUE(find::text("draxo_diagnostic_empty").exists());
  EXPECT_TRUE(modeSelected("auto"));
}

TEST_F(DraxoDiagnosticsSheetTest, APageClosedWhileReadingShowsNothing) {
  // The reply is held back, so the test decides that it comes only after the page has gone.
  runner.draxo.script("diagnostics", {Reply::hold()});
  // The page is mounted by hand because open() would also run the queued work before the test
  // could remove the page.
  tester.pumpWidget(ui::Localizations::create(
      {.localizations = keyTexts(),
       .child = ui::Navigator::create({.routes = {{"/", [this](ui::BuildContext&) {
                                                     return ui::Builder::create({.builder = [this](ui::BuildContext& page) {
                                                       page_ = &page;
                                                       return ui::SizedBox::expand();
                                                     }});
                                                   }}}})}));
  tester.pump();
  opened = showDraxoDiagnosticsSheet(*page_);
  // The page goes while its journal is still being read. The context behind page_ is gone from
  // here on and is not used again.
  tester.pumpWidget(ui::SizedBox::create({}));
  tester.idle();
  // Makes sure the read really reached the runner and is waiting; without that the test would
  // prove nothing about a late answer.
  ASSERT_TRUE(runner.draxo.nextHeld("diagnostics"));
  // The late answer carries a line, so the sheet stays away because the page is gone and not for
  // want of content.
  runner.draxo.nextHeld("diagnostics")->complete(EncodableValue(EncodableList{EncodableValue("first")}));
  tester.idle();
  tester.pump();
  // The caller's future must complete even though no sheet was ever shown.
  EXPECT_TRUE(opened.isReady());
  EXPECT_FALSE(shown());
}

}  // namespace
}  // namespace korvel::app

// The assistant history export: the document collected from the server's pages (order,
// what is left out, cursors that repeat, the size bound), and the export button through the
// runner's save channel (the fake runner's, which checks requests as the runner does) with
// its messages, its disabled states and the conversation changing under a save.

#include "app/features/assistant/transactions/zel_history_export.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/features/assistant/transactions/zel_history_export_button.h"
#include "app/services/artifact_export/protocol_artifact_exporter.h"
#include "app/services/assistant/assistant_request.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/notice_impression.h"
#include "lib/crypto/bytes.h"
#include "lib/json/reader.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
namespace async = toolkit::async;
using json::Json;
using korvel::testing::fakes::FakeArtifactExportChannel;
using Dialog = FakeArtifactExportChannel::Dialog;
using namespace std::chrono_literals;

// One message as the server sends it, with an action id derived from the message's: "m1" carries
// "a-m1". The action includes parameters, which the export must drop. The text is a JSON value so
// that a test can pass something that is not a string, such as 42.
Json message(const std::string& id, const std::string& role, Json text = "hello") {
  return {{"id", id},
          {"role", role},
          {"text", std::move(text)},
          {"created_at", "2026-12-01T10:00:00Z"},
          {"actions", Json::array({{{"action_id", "a-" + id}, {"kind", "app_open_screen"}, {"title", "Open"},
                                    {"status", "completed"}, {"parameters", {{"screen", "transactions"}}}}})}};
}

// One page of the export; without a cursor it is the last one.
Json page(Json messages, Json nextCursor = nullptr) { return {{"messages", std::move(messages)}, {"next_cursor", std::move(nextCursor)}}; }

// The server's export pages by path; a path asked for that has no page fails the test.
struct Pages {
  std::map<std::string, Json> byPath;
  // Every path asked for, in order and including those without a page, so tests can check both the
  // encoding and where the collection stopped.
  std::vector<std::string> asked;

  // The returned function refers to this object, which therefore has to outlive the collection.
  // Assigning new contents to the fixture's `pages` is fine, since the object stays where it is.
  ZelExportPageFetch fetch() {
    return [this](std::string path) -> async::Future<Json> {
      asked.push_back(path);
      const auto it = byPath.find(path);
      if (it == byPath.end()) {
        ADD_FAILURE() << "no page for " << path;
        // An empty last page ends the collection, so the missing page is reported once and the
        // loop does not go on.
        return async::makeReadyFuture(page(Json::array()));
      }
      return async::makeReadyFuture(Json(it->second));
    };
  }
};

class ZelHistoryCollectTest : public app::testing::AppLoopTest {
 protected:
  // The document, or the failure's message.
  std::string collect(std::function<bool()> isCurrent = {}) {
    // Runs the collection to its end before returning, so a test can change `pages` freely between
    // two calls.
    async::Future<std::string> f = collectZelHistoryExport(pages.fetch(), std::move(isCurrent)).future();
    settle(f);
    if (!f.hasError()) return f.value();
    // The stored exception is rethrown to tell its type. A ZelFormatException becomes text such as
    // "failure: zel_unavailable", which lets one string comparison cover both documents and
    // failures.
    try {
      std::rethrow_exception(f.error());
    } catch (const ZelFormatException& e) {
      return "failure: " + e.message();
    } catch (...) {
      return "failure of another kind";
    }
  }

  Pages pages;
};

TEST_F(ZelHistoryCollectTest, PagesAreJoinedInOrderIntoAnIndentedDocument) {
  // Without a date and actions, this message shows what the export writes for absent members: null
  // for the date and an empty list for the actions.
  Json noDate = message("m3", "assistant");
  noDate.erase("created_at");
  noDate.erase("actions");
  pages.byPath["history/export"] = page(Json::array({message("m1", "user"), message("m2", "assistant")}), "c/1 &x");
  // The cursor "c/1 &x" has to arrive as "c%2F1%20%26x"; left raw, its "&" would start another
  // query parameter. Of this page's four elements just the last survives: the others have a system
  // role, a numeric text, or are no object.
  pages.byPath["history/export?before=c%2F1%20%26x"] =
      page(Json::array({message("s", "system"), message("n", "user", 42), "not an object", noDate}), "");
  const std::string text = collect();
  ASSERT_FALSE(text.starts_with("failure")) << text;
  EXPECT_EQ(pages.asked, (std::vector<std::string>{"history/export", "history/export?before=c%2F1%20%26x"}))
      << "the cursor is query-encoded; an empty cursor ends the export";
  // Compared with the input, the actions have lost their parameters and m3 has gained a null date
  // and an empty action list.
  const Json want = Json::parse(R"({"schema": 1, "messages": [
      {"id": "m1", "role": "user", "text": "hello", "created_at": "2026-12-01T10:00:00Z",
       "actions": [{"action_id": "a-m1", "kind": "app_open_screen", "title": "Open", "status": "completed"}]},
      {"id": "m2", "role": "assistant", "text": "hello", "created_at": "2026-12-01T10:00:00Z",
       "actions": [{"action_id": "a-m2", "kind": "app_open_screen", "title": "Open", "status": "completed"}]},
      {"id": "m3", "role": "assistant", "text": "hello", "created_at": null, "actions": []}]})");
  EXPECT_EQ(text, want.dump(2)) << "two-space indentation, members in the document's order";
}

TEST_F(ZelHistoryCollectTest, BadPagesAndLoopingCursorsFailAsUnavailable) {
  struct Case {
    const char* name;
    std::map<std::string, Json> pages;
    std::string want;
  };
  // In the repeated cursor case, "again" is new after the first page and is followed once; the
  // second page returns it, and the collection fails although both pages were readable. A page
  // whose next_cursor is absent simply ends the document.
  const std::vector<Case> cases = {
      {"messages that are not a list", {{"history/export", {{"messages", {{"id", "m1"}}}}}}, "failure: zel_unavailable"},
      {"no messages at all", {{"history/export", Json::object()}}, "failure: zel_unavailable"},
      {"the same cursor twice ends after the second page",
       {{"history/export", page(Json::array({message("m1", "user")}), "again")},
        {"history/export?before=again", page(Json::array({message("m2", "user")}), "again")}},
       "failure: zel_unavailable"},
      {"a missing cursor ends like an empty one", {{"history/export", {{"messages", Json::array()}}}}, "{\n  \"schema\": 1,\n  \"messages\": []\n}"},
  };
  for (const Case& c : cases) {
    pages = Pages{.byPath = c.pages};
    EXPECT_EQ(collect(), c.want) << c.name;
  }
  // `pages` is replaced for every case, so this counts the last case alone: no cursor, one
  // request.
  EXPECT_EQ(pages.asked.size(), 1u);
}

// Pins the cursor bound from both sides with a chain in which no cursor repeats, so the loop check
// cannot be what stops it.
TEST_F(ZelHistoryCollectTest, TwoThousandCursorsAreFollowedAndOneMoreFails) {
  // Page k leads to page k + 1, each cursor new, until page `last`.
  const auto chain = [](int last) -> ZelExportPageFetch {
    return [last](std::string path) {
      const std::size_t at = path.find("before=");
      // The first path has no cursor and is page 0. Otherwise the number follows the 7 characters
      // of "before=", so "history/export?before=12" is page 12.
      const int k = at == std::string::npos ? 0 : std::stoi(path.substr(at + 7));
      return async::makeReadyFuture(
          page(Json::array({message(std::to_string(k), "user")}), k < last ? Json(std::to_string(k + 1)) : Json(nullptr)));
    };
  };
  async::Future<std::string> f = collectZelHistoryExport(chain(2000), {}).future();
  settle(f);
  ASSERT_FALSE(f.hasError()) << async::messageOf(f.error());
  // Pages 0 to 2000 hold one message each: 2000 cursors lead to 2001 messages.
  EXPECT_EQ(json::Json::parse(f.value())["messages"].size(), 2001u);
  // One page further, the 2001st cursor is refused although it is new.
  f = collectZelHistoryExport(chain(2001), {}).future();
  settle(f);
  ASSERT_TRUE(f.hasError());
  EXPECT_EQ(async::messageOf(f.error()), "zel_unavailable");
}

TEST_F(ZelHistoryCollectTest, APageForAConversationThatChangedFailsAsSignIn) {
  pages.byPath["history/export"] = page(Json::array({message("m1", "user")}), "c1");
  pages.byPath["history/export?before=c1"] = page(Json::array({message("m2", "user")}));
  int replies = 0;
  // The check runs once after each page. It answers true for the first (1 < 2) and false for the
  // second (2 < 2), so the second page is fetched but its messages are not used.
  EXPECT_EQ(collect([&] { return ++replies < 2; }), "failure: zel_sign_in");
  EXPECT_EQ(pages.asked.size(), 2u);
}

TEST_F(ZelHistoryCollectTest, TheDocumentMayHaveExactly10MiB) {
  // A document of one user message whose text fills it up to the byte.
  pages.byPath["history/export"] = page(Json::array({message("m1", "user", "")}));
  // The size of the document around an empty text. Each "x" then adds exactly one byte, as it
  // needs no escaping, so the fill brings the document to the bound and one more passes it.
  const std::size_t frame = collect().size();
  const std::size_t fill = kZelHistoryExportMaxBytes - frame;
  pages.byPath["history/export"] = page(Json::array({message("m1", "user", std::string(fill, 'x'))}));
  EXPECT_EQ(collect().size(), kZelHistoryExportMaxBytes);
  pages.byPath["history/export"] = page(Json::array({message("m1", "user", std::string(fill + 1, 'x'))}));
  EXPECT_EQ(collect(), "failure: zel_unavailable");

  // A history that cannot fit stops at the page that proves it.
  pages = Pages{};
  // 6 << 20 is 6 MiB. One such message fits under 10 MiB but two make 12 MiB, so the second page
  // settles the matter. No page is registered for "c2", so asking for it would fail the test as
  // well.
  pages.byPath["history/export"] = page(Json::array({message("m1", "user", std::string(6 << 20, 'x'))}), "c1");
  pages.byPath["history/export?before=c1"] = page(Json::array({message("m2", "user", std::string(6 << 20, 'x'))}), "c2");
  EXPECT_EQ(collect(), "failure: zel_unavailable");
  EXPECT_EQ(pages.asked.size(), 2u) << "the third page is not fetched";
}

// The conversation as the export button sees it: a generation, a busy flag, and exports the
// test completes by hand.
class ScriptedConversation final : public ZelHistoryExportSource {
 public:
  int generation() const override { return _generation; }
  bool busy() const override { return _busy; }
  // Each call leaves an open completer in `exports`, which keeps the button in its saving state
  // until the test completes it.
  async::Future<std::string> exportHistory() override {
    exports.emplace_back();
    return exports.back().future();
  }
  async::ListenerHandle listen(std::function<void()> changed) override { return _changes.addScopedListener(std::move(changed)); }

  // Listeners are told after the flag has changed, so a button that reads busy() in response sees
  // the new value.
  void setBusy(bool busy) {
    _busy = busy;
    _changes.notifyListeners();
  }
  // Moves to a new generation, by which a save begun earlier can tell that its conversation is no
  // longer the current one.
  void clear() {
    ++_generation;
    _changes.notifyListeners();
  }

  // Unanswered exports, oldest first; tests complete the front one and then remove it.
  std::deque<async::Completer<std::string>> exports;

 private:
  int _generation = 0;
  bool _busy = false;
  async::ChangeNotifier _changes;
};

// Shows the real button over a scripted conversation, with the fake runner behind the exporter.
// The result of a save can then be seen in three places: the widgets, the reported notices and the
// files the runner holds.
class ZelHistoryExportButtonTest : public ::testing::Test {
 protected:
  // The runner works on the tester's executor, so its answers arrive when the test pumps. The
  // exporter and the reporter are installed before the button is shown, and the messenger sits
  // above the button so that its snack bars have a place to appear.
  ZelHistoryExportButtonTest() : screen({"en", 1}, {300, 200}), runner(screen.tester().executor()) {
    ProtocolArtifactExporter::install(&runner.appMessenger());
    previousReporter = NoticeReports::setReporter([this](const NoticeReport& r) { notices.push_back(r); });
    screen.showBare(ui::SnackBarMessenger::create(
        {.child = ui::Center::create({.child = ZelHistoryExportButton::create({.source = &conversation})})}));
  }
  // The button holds a pointer to `conversation`, which is destroyed before `screen` because it is
  // declared later. Emptying the tree first keeps the button from outliving its source. The
  // reporter and the exporter are then unhooked because they refer to this fixture and its runner.
  ~ZelHistoryExportButtonTest() override {
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    NoticeReports::setReporter(previousReporter);
    ProtocolArtifactExporter::install(nullptr);
  }

  ui::WidgetTester& tester() { return screen.tester(); }
  ui::Finder button() { return find::byKey(ui::ValueKey<std::string>::make(ZelHistoryExportButton::kButtonKey)); }
  bool saving() { return find::byKey(ui::ValueKey<std::string>::make(ZelHistoryExportButton::kSavingKey)).exists(); }
  // An icon button without an onPressed handler is a disabled one. The existence check comes first
  // because there is no widget to read while the button is absent.
  bool enabled() { return button().exists() && static_cast<bool>(tester().widget<ui::IconButton>(button()).props.onPressed); }
  // The pump after the tap lets the button rebuild, so callers can look at the saving state at
  // once.
  void press() {
    tester().tap(button());
    tester().pump();
  }
  // Answers the oldest open export, so a press that started one must come first; with an empty
  // queue there is no front to complete.
  void finishExport(const std::string& document) {
    conversation.exports.front().complete(document);
    conversation.exports.pop_front();
    // The runner's answer crosses the channel; the snack bar slides in.
    tester().pump(10ms);
    tester().pump(500ms);
  }
  bool showsText(const std::string& key) { return find::text(screen.texts()->tr(key)).exists(); }

  // The screen is declared before the runner because the runner is built from the screen's
  // executor.
  screen_testing::AppScreen screen;
  korvel::testing::fakes::FakeRunner runner;
  ScriptedConversation conversation;
  std::vector<NoticeReport> notices;
  NoticeReports::Reporter previousReporter;
};

TEST_F(ZelHistoryExportButtonTest, TheDocumentIsSavedAsTheHistoryFileAndEachAnswerHasItsMessage) {
  struct Case {
    const char* name;
    Dialog dialog;
    const char* messageKey;  // none: no message
    const char* reason;
    const char* severity;
  };
  // A closed dialog is the user's own choice and brings no message. A dialog that failed and a
  // file that could not be written look the same to the user and in the notices.
  const std::vector<Case> cases = {
      {"saved", Dialog::saved, "zel_export_saved", "zel_history_export_saved", "info"},
      {"the dialog was closed", Dialog::cancelled, nullptr, nullptr, nullptr},
      {"the dialog failed", Dialog::failed, "zel_export_failed", "operation_failed", "error"},
      {"the file could not be written", Dialog::writeFailed, "zel_export_failed", "operation_failed", "error"},
  };
  for (const Case& c : cases) {
    // The cases share one screen and one runner, so the notices are emptied to make the count of
    // one below belong to this case.
    notices.clear();
    runner.exports.dialog = c.dialog;
    ASSERT_TRUE(enabled()) << c.name;
    press();
    EXPECT_TRUE(saving()) << c.name << ": a spinner while saving";
    finishExport("{\n  \"schema\": 1\n}");
    EXPECT_TRUE(enabled()) << c.name << ": usable again";
    if (c.messageKey) {
      EXPECT_TRUE(showsText(c.messageKey)) << c.name;
      ASSERT_EQ(notices.size(), 1u) << c.name;
      EXPECT_EQ(notices[0].reason, c.reason);
      EXPECT_EQ(notices[0].severity, c.severity);
      EXPECT_EQ(notices[0].presentation, "snackbar");
    } else {
      EXPECT_FALSE(showsText("zel_export_saved")) << c.name;
      EXPECT_FALSE(showsText("zel_export_failed")) << c.name;
      EXPECT_TRUE(notices.empty()) << c.name;
    }
    // The snack bar is removed before the next case. Both failure cases show the same text, so a
    // leftover from the first would let the second pass without a message of its own.
    ui::SnackBarMessenger::maybeOf(tester().element(button()))->removeCurrentSnackBar();
    tester().pump(1s);
  }
  // Four saves were attempted, but just the first ended in a file.
  ASSERT_EQ(runner.exports.savedFiles().size(), 1u);
  const auto& saved = runner.exports.savedFiles()[0];
  EXPECT_EQ(saved.fileName, "Zel-history.json");
  EXPECT_EQ(saved.mediaType, "application/json");
  // The bytes are those of the collected document, with nothing added or reformatted on the way.
  EXPECT_EQ(saved.bytes, crypto::toBytes("{\n  \"schema\": 1\n}"));
}

// The collection fails before there is anything to save, so the runner is not called; the user
// reads the same text as for a failed dialog.
TEST_F(ZelHistoryExportButtonTest, AFailedExportShowsTheFailureWithoutADialog) {
  press();
  conversation.exports.front().completeError(ZelFormatException("zel_unavailable"));
  conversation.exports.pop_front();
  tester().pump(500ms);
  EXPECT_TRUE(showsText("zel_export_failed"));
  EXPECT_EQ(runner.exports.callCount("saveArtifact"), 0u);
  EXPECT_TRUE(enabled());
}

TEST_F(ZelHistoryExportButtonTest, DisabledWhileBusyAndSilentWhenTheConversationChangesMeanwhile) {
  conversation.setBusy(true);
  tester().pump();
  EXPECT_FALSE(enabled()) << "a message is being sent";
  // Tapping the disabled button must not start an export that would go ahead once the conversation
  // is idle again.
  tester().tap(button());
  tester().pump();
  EXPECT_TRUE(conversation.exports.empty()) << "the press did nothing";
  conversation.setBusy(false);
  tester().pump();
  ASSERT_TRUE(enabled());

  // Cleared while the export is collected: the save ends without a dialog or message.
  press();
  // The generation changes while the export is still open, and only then does the document arrive.
  // The button drops it before calling the runner, and returns to its normal state all the same.
  conversation.clear();
  finishExport("{}");
  EXPECT_EQ(runner.exports.callCount("saveArtifact"), 0u);
  EXPECT_TRUE(notices.empty());
  EXPECT_FALSE(saving());
  EXPECT_TRUE(enabled());

  // Cleared while the dialog is open: the file is written, but no message follows.
  runner.exports.script("saveArtifact", {korvel::testing::fakes::Reply::hold()});
  // The runner's reply is held back, which stands for a dialog the user has not answered yet.
  press();
  conversation.exports.front().complete("{}");
  conversation.exports.pop_front();
  // Enough time for the request to reach the runner, so the clear below falls after the save has
  // begun and not before it.
  tester().pump(10ms);
  EXPECT_EQ(runner.exports.callCount("saveArtifact"), 1u);
  conversation.clear();
  // The held reply goes out after the clear. The button has to compare generations again at this
  // point, not just when the document arrives, to stay silent.
  ASSERT_TRUE(runner.exports.nextHeld("saveArtifact")->release());
  tester().pump(500ms);
  EXPECT_TRUE(notices.empty());
  EXPECT_FALSE(showsText("zel_export_saved"));
  EXPECT_TRUE(enabled());
}

}  // namespace
}  // namespace korvel::app

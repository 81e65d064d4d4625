// The dismissed split-exit notices in the app's own preferences file, on virtual time: the
// sorted list that a new run of the app reads back, dismissals made while the load runs,
// an unreadable store, and the reconciling with each services load (an exit that came back
// is forgotten; an empty list forgets nothing).

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/services/preferences/preferences.h"
#include "app/services/split_exits/split_exit_dismissals.h"
#include "app/services/startup/atomic_prefs_store.h"
#include "app/utils/memory_file_system.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/json/reader.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {
namespace {

// A path inside the in-memory file system, so the tests leave the real disk alone.
constexpr const char* kFolder = "/home/u/.local/share/Korvel/KorvelVPN";

// The object is built open and closed at the end, so the down state can be added in between:
// service("11", true) parses {"id":"11","split_exit":{"state":"down","entry":"10"}}.
ActiveServicePtr service(const std::string& id, bool down) {
  std::string json = R"({"id":")" + id + R"(")";
  if (down) json += R"(,"split_exit":{"state":"down","entry":"10"})";
  return ActiveService::fromJson(json::parse(json + "}").value());
}

// A store whose entries cannot be read.
class UnreadableStorage final : public PreferencesStorage {
 public:
  // The failure arrives through the future, not as an exception thrown by the call.
  toolkit::async::Future<json::Json> getAll() override {
    return toolkit::async::makeFailedFuture<json::Json>(std::make_exception_ptr(std::runtime_error("unreadable")));
  }
  // Writes are answered with false, so whatever is dismissed over this store lives in memory
  // alone.
  toolkit::async::Future<bool> setValue(std::string, json::Json) override { return toolkit::async::makeReadyFuture(false); }
  toolkit::async::Future<bool> remove(std::string) override { return toolkit::async::makeReadyFuture(false); }
  toolkit::async::Future<bool> clear() override { return toolkit::async::makeReadyFuture(false); }
};

class SplitExitDismissalsTest : public testing::AppLoopTest {
 protected:
  SplitExitDismissalsTest() {
    // The dismissals are one instance for the whole process, so what an earlier test left must go
    // first. The listener is added last, which makes changes count from the first step of the test
    // itself.
    dismissals.reset();
    openStore();
    listener = dismissals.changes().addScopedListener([this] { ++changes; });
  }
  ~SplitExitDismissalsTest() override {
    // Pending work runs out while the files and the counter still exist. The listener captures
    // this fixture and the instance outlives it, so it must be released here.
    executor.runUntilIdle();
    listener.reset();
    dismissals.reset();
  }

  // A store over the same files, as a new run of the app opens it.
  void openStore() {
    Preferences::setStorage(
        std::make_shared<AtomicPrefsStore>(AtomicPrefsStore::Options{files, [] { return std::string(kFolder); }, 7}));
  }
  // The app starting again: the store opened anew, the dismissals read from it.
  void restart() {
    // Memory is emptied first, so ids found after the load can have come from the files alone.
    dismissals.reset();
    openStore();
    await(dismissals.load());
  }
  std::optional<std::vector<std::string>> stored() {
    std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
    return prefs->getStringList(SplitExitDismissals::kPreference);
  }

  // Members are built in this order and destroyed in reverse, so the executor's scope is in force
  // before the members below it are set up and ends after they are gone.
  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(clock);
  SplitExitDismissals& dismissals = SplitExitDismissals::instance();
  toolkit::async::ListenerHandle listener;
  int changes = 0;
};

TEST_F(SplitExitDismissalsTest, DismissedIdsAreStoredSortedAndReadByTheNextRun) {
  await(dismissals.load());
  EXPECT_EQ(changes, 1) << "a load notifies even with nothing stored";
  // The ids are sorted as texts, not as numbers: "10" comes before "9" because '1' is less than
  // '9'. The stored list is expected in that order below.
  await(dismissals.dismiss({"9", "10"}));
  EXPECT_EQ(changes, 2);
  await(dismissals.dismiss({"10"}));
  EXPECT_EQ(changes, 2) << "nothing new";
  EXPECT_EQ(stored(), (std::vector<std::string>{"10", "9"}));

  restart();
  EXPECT_TRUE(dismissals.isDismissed("9"));
  EXPECT_TRUE(dismissals.isDismissed("10"));
  EXPECT_FALSE(dismissals.isDismissed("11"));
}

TEST_F(SplitExitDismissalsTest, DismissalsMadeWhileTheLoadRunsAreKeptBesideTheStoredOnes) {
  // "5" reaches the file, then the reset drops it from memory, so it can come back through the
  // load alone.
  await(dismissals.dismiss({"5"}));
  dismissals.reset();
  openStore();
  toolkit::async::Future<void> loading = dismissals.load();
  // Without this check the load might already be over and the next dismissal would not fall into
  // it. The result has to join "5" from the file with "7" from memory; a load that replaced the
  // set would lose "7".
  ASSERT_FALSE(loading.isReady());
  dismissals.dismiss({"7"}).ignore();
  await(loading);
  EXPECT_TRUE(dismissals.loaded());
  EXPECT_EQ(dismissals.ids(), (std::set<std::string>{"5", "7"}));
  await(dismissals.load());
  EXPECT_EQ(dismissals.ids(), (std::set<std::string>{"5", "7"})) << "loaded once only";
}

TEST_F(SplitExitDismissalsTest, AnUnreadableStoreKeepsTheSetInMemory) {
  Preferences::setStorage(std::make_shared<UnreadableStorage>());
  dismissals.dismiss({"5"}).ignore();
  // Taken after the dismissal, so the one further notification expected is the load's own.
  const int before = changes;
  await(dismissals.load());
  EXPECT_TRUE(dismissals.loaded());
  EXPECT_EQ(changes, before + 1);
  EXPECT_TRUE(dismissals.isDismissed("5"));
  // The failed read ends inside the load and does not surface as an unhandled error.
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(SplitExitDismissalsTest, AnExitThatCameBackIsForgottenAndAnEmptyListForgetsNothing) {
  await(dismissals.load());
  await(dismissals.dismiss({"11", "12"}));
  const int before = changes;
  await(dismissals.reconcile({}));
  EXPECT_EQ(dismissals.ids(), (std::set<std::string>{"11", "12"})) << "services not loaded";
  await(dismissals.reconcile({service("11", true), service("12", true)}));
  EXPECT_EQ(changes, before) << "both still down";
  // "12" is listed and no longer down, so it is forgotten, while "11" stays. That is one change,
  // hence one notification, and the stored list shrinks with the set.
  await(dismissals.reconcile({service("11", true), service("12", false)}));
  EXPECT_EQ(dismissals.ids(), (std::set<std::string>{"11"}));
  EXPECT_EQ(changes, before + 1);
  EXPECT_EQ(stored(), (std::vector<std::string>{"11"}));
  // "11" is missing from a list that is not empty, which counts as gone. "12" is down again but is
  // not put back: reconciling removes ids and adds none.
  await(dismissals.reconcile({service("12", true)}));
  EXPECT_TRUE(dismissals.ids().empty()) << "a dismissed exit no longer listed goes too";
  EXPECT_FALSE(dismissals.isDismissed("12")) << "down again: shown again";
}

}  // namespace
}  // namespace korvel::app

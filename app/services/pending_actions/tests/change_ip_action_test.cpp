// The change-of-IP queue: which ids it takes, the one pending request in the preferences,
// and that request surviving a restart of the app (the preferences store opened again over
// the same files) until the app can show it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/pending_actions/change_ip_action.h"
#include "app/services/startup/atomic_prefs_store.h"
#include "app/utils/memory_file_system.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

constexpr const char* kFolder = "/home/u/.local/share/Korvel/KorvelVPN";

class ChangeIpActionTest : public testing::AppLoopTest {
 protected:
  void SetUp() override {
    MyAPI::reset();
    ChangeIpAction::reset();
    openStore();
  }
  void TearDown() override {
    ChangeIpAction::reset();
    Preferences::setStorage(nullptr);
  }

  // A store over the same files, as a new run of the app opens it.
  void openStore() {
    Preferences::setStorage(
        std::make_shared<AtomicPrefsStore>(AtomicPrefsStore::Options{files, [] { return std::string(kFolder); }, 7}));
  }

  std::optional<std::string> stored() {
    std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
    return prefs->getString(ChangeIpAction::kPendingKey);
  }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(clock);
};

TEST_F(ChangeIpActionTest, OnlyServiceIdsAreQueued) {
  for (const char* id : {"0", "012", "abc", "12345678901234567890", "", " 42", "-1", "4.2"}) {
    await(ChangeIpAction::enqueue(id));
    EXPECT_EQ(ChangeIpAction::pending(), std::nullopt) << "'" << id << "'";
    EXPECT_EQ(stored(), std::nullopt) << "'" << id << "'";
  }
  await(ChangeIpAction::enqueue("1234567890123456789"));
  EXPECT_EQ(stored(), "1234567890123456789") << "nineteen digits are an id";
}

TEST_F(ChangeIpActionTest, ALaterRequestReplacesThePendingOne) {
  await(ChangeIpAction::enqueue("7"));
  await(ChangeIpAction::enqueue("7"));
  await(ChangeIpAction::enqueue("8"));
  EXPECT_EQ(ChangeIpAction::pending(), "8");
  EXPECT_EQ(stored(), "8");
}

TEST_F(ChangeIpActionTest, APendingRequestWaitsForASignedInUserAndSurvivesARestart) {
  await(ChangeIpAction::enqueue("42"));
  // Signed out and without a root navigator: the timer polls and the request keeps waiting.
  executor.advance(10s);
  EXPECT_EQ(ChangeIpAction::pending(), "42");
  EXPECT_EQ(ChangeIpAction::showing(), std::nullopt);
  const std::string onDisk = files->text(std::string(kFolder) + "/preferences.json").value_or("");
  EXPECT_NE(onDisk.find(R"("setting.pending_change_ip":"42")"), std::string::npos) << onDisk;

  // The app ends and starts again.
  ChangeIpAction::reset();
  openStore();
  EXPECT_EQ(ChangeIpAction::pending(), std::nullopt);
  await(ChangeIpAction::restore());
  EXPECT_EQ(ChangeIpAction::pending(), "42") << "queued again from the preference";
  EXPECT_EQ(stored(), "42");

  ChangeIpAction::reset();
  openStore();
  await(ChangeIpAction::restore());
  EXPECT_EQ(ChangeIpAction::pending(), "42") << "still pending: it was never shown";
}

TEST_F(ChangeIpActionTest, NothingPendingRestoresNothing) {
  await(ChangeIpAction::restore());
  EXPECT_EQ(ChangeIpAction::pending(), std::nullopt);
  EXPECT_TRUE(unhandled.empty());
}

}  // namespace
}  // namespace korvel::app

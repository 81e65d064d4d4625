/*
 * Exercises how one pending gift code is taken from a link, stored, announced and cleared, with
 * storage that works, cannot be read or refuses writes. A text goes through consider(), which
 * stores the code in the preferences and announces it through pendingCode; pending() reads it back
 * and clearPending() removes it. The notifier belongs to a process-wide instance, so the fixture
 * empties it before and after each test. A test installs its storage before it touches the pending
 * code, and one that listens must stop listening before it ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/gifts/gift_links.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;

// A store whose reads fail: the pending code is then none.
class UnreadableStorage final : public PreferencesStorage {
 public:
  async::Future<json::Json> getAll() override {
    // The error travels in the returned future instead of being thrown by the call, so the code
    // under test meets it where it awaits the read.
    return async::makeFailedFuture<json::Json>(std::make_exception_ptr(async::StateError("disk gone")));
  }
  async::Future<bool> setValue(std::string, json::Json) override { return async::makeReadyFuture(false); }
  async::Future<bool> remove(std::string) override { return async::makeReadyFuture(false); }
  async::Future<bool> clear() override { return async::makeReadyFuture(false); }
};

// Stores what it is given but refuses to write: the code then lives in memory only.
class ReadOnlyStorage final : public PreferencesStorage {
 public:
  // Reading succeeds with an empty object, so the preferences load normally and only the later
  // writes are refused, by a completed false and not by an error.
  async::Future<json::Json> getAll() override { return async::makeReadyFuture(json::Json::object()); }
  async::Future<bool> setValue(std::string, json::Json) override { return async::makeReadyFuture(false); }
  async::Future<bool> remove(std::string) override { return async::makeReadyFuture(false); }
  async::Future<bool> clear() override { return async::makeReadyFuture(false); }
};

class GiftLinksTest : public testing::AppLoopTest {
 protected:
  // Runs before a test attaches its listener, so the reset is not recorded and the first code
  // counts as a change from none.
  void SetUp() override { GiftLinks::instance().pendingCode.setValue(std::nullopt); }
  void TearDown() override {
    GiftLinks::instance().pendingCode.setValue(std::nullopt);
    Preferences::setStorage(nullptr);
  }

  // How often the pending code was announced, and with what.
  std::vector<std::optional<std::string>> announced;
  // The callback holds this fixture while the notifier outlives it, so stopListening() has to run
  // in the test body. The notification carries no value; the callback reads the current one, and a
  // reset would be recorded as an empty entry.
  void listen() {
    _listener = GiftLinks::instance().pendingCode.addListener(
        [this] { announced.push_back(GiftLinks::instance().pendingCode.value()); });
  }
  void stopListening() { GiftLinks::instance().pendingCode.removeListener(_listener); }
  async::ChangeNotifier::ListenerId _listener{};

  async::Executor::Scope scope{executor};
};

constexpr const char* kLink = "korvelvpn://gift/abcd-2345-efgh-6789";
constexpr const char* kCode = "ABCD2345EFGH6789";

TEST_F(GiftLinksTest, ThePendingCodeIsReadFromThePreferences) {
  auto storage = std::make_shared<MemoryPreferencesStorage>();
  Preferences::setStorage(storage);
  EXPECT_EQ(await(GiftLinks::instance().pending()), std::nullopt);
  auto prefs = await(Preferences::getInstance());
  // This text does not fit the gift code grammar, yet it comes back unchanged below: pending()
  // hands out what is stored without normalising it.
  ASSERT_TRUE(await(prefs->setString(std::string(GiftLinks::kPendingCodeKey), "GIFT-42")));
  EXPECT_EQ(await(GiftLinks::instance().pending()), "GIFT-42");
}

TEST_F(GiftLinksTest, UnreadablePreferencesAnswerNone) {
  Preferences::setStorage(std::make_shared<UnreadableStorage>());
  EXPECT_EQ(await(GiftLinks::instance().pending()), std::nullopt);
  // The storage error has to end inside pending(); one that escaped to the loop would be collected
  // here.
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(GiftLinksTest, ALinkWithACodeIsKeptAcrossARestartUntilCleared) {
  auto storage = std::make_shared<MemoryPreferencesStorage>();
  Preferences::setStorage(storage);
  listen();
  // The answer of consider() tells whether the text carried a code. This one has a valid code but
  // a foreign host, so nothing is announced or stored.
  EXPECT_FALSE(await(GiftLinks::instance().consider("https://evil.test/gift/ABCD2345EFGH6789").future()));
  EXPECT_TRUE(announced.empty());
  EXPECT_EQ(await(GiftLinks::instance().pending()), std::nullopt) << "a text without a code changes nothing";

  EXPECT_TRUE(await(GiftLinks::instance().consider(kLink).future()));
  // The link holds the code in lower case with hyphens, while the announced and stored value is
  // the normalised one.
  EXPECT_EQ(announced, (std::vector<std::optional<std::string>>{kCode}));
  EXPECT_EQ(await(GiftLinks::instance().pending()), kCode);

  // The same code again is stored again but opens no second page.
  EXPECT_TRUE(await(GiftLinks::instance().consider(kLink).future()));
  // Setting a value equal to the current one does not notify, so the count stays at one although
  // consider() answered true again.
  EXPECT_EQ(announced.size(), 1u);
  stopListening();

  // A restart: a new preferences instance over the same storage, nothing announced yet.
  GiftLinks::instance().pendingCode.setValue(std::nullopt);
  Preferences::setStorage(storage);
  // The value in memory was emptied above, so this code can only have come from the storage.
  EXPECT_EQ(await(GiftLinks::instance().pending()), kCode);

  await(GiftLinks::instance().clearPending().future());
  EXPECT_EQ(await(GiftLinks::instance().pending()), std::nullopt);
  EXPECT_EQ(GiftLinks::instance().pendingCode.value(), std::nullopt);
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(GiftLinksTest, TheSignInDetourStoresTheCodeWithoutAnnouncingIt) {
  auto storage = std::make_shared<MemoryPreferencesStorage>();
  Preferences::setStorage(storage);
  listen();
  // The false asks for storing without announcing, which would open another redeem page.
  await(GiftLinks::instance().setPending(kCode, false).future());
  EXPECT_TRUE(announced.empty()) << "no second redeem page";
  // The sign-in page (or a restart meanwhile) leaves the code where it was.
  Preferences::setStorage(storage);
  EXPECT_EQ(await(GiftLinks::instance().pending()), kCode);
  stopListening();
}

TEST_F(GiftLinksTest, AFailedWriteStillAnnouncesTheCode) {
  Preferences::setStorage(std::make_shared<ReadOnlyStorage>());
  listen();
  // True means that a code was found, not that it was saved: the storage answered false to the
  // write.
  EXPECT_TRUE(await(GiftLinks::instance().consider(kLink).future()));
  EXPECT_EQ(announced, (std::vector<std::optional<std::string>>{kCode}));
  await(GiftLinks::instance().clearPending().future());
  EXPECT_EQ(GiftLinks::instance().pendingCode.value(), std::nullopt) << "a failed removal still clears";
  stopListening();
  EXPECT_TRUE(unhandled.empty());
}

}  // namespace
}  // namespace korvel::app

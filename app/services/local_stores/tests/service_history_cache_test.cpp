/*
 * Exercises a cache that holds one history list for a given account and language. Each test writes
 * through a scope captured from a fake session, changes the language, the account or the revision,
 * and then checks both what read returns and whether hasEntry still reports the entry. The fixture
 * shares its session's revision with the cache through the global LocalStoreContext, so raising
 * the revision can reach the cache without a read.
 */
#include "app/services/local_stores/service_history_cache.h"

#include <gtest/gtest.h>

#include "app/services/call_results/account_revision.h"
#include "app/services/local_stores/tests/local_store_test.h"

namespace korvel::app {
namespace {

// The signed-in state the scopes read: one token whose owner is its text after "token-".
class FakeSession final : public AccountSessionState {
 public:
  int accountRevision() const override { return revision.value(); }
  int authenticationGeneration() const override { return 0; }
  std::optional<std::string> accessToken() const override { return token; }
  std::string accessTokenOwner(const std::optional<std::string>& t) const override {
    // The prefix has six characters, so "token-alice" gives "alice"; no token, or one of another
    // form, gives an empty owner.
    return t && t->starts_with("token-") ? t->substr(6) : std::string();
  }
  void signIn(const std::string& owner) {
    token = "token-" + owner;
    // Raised after the token is replaced, so whatever reacts to the new revision already finds the
    // new owner.
    revision.raise();
  }

  AccountRevision revision;
  std::optional<std::string> token;
};

class ServiceHistoryCacheTest : public testing::LocalStoreTest {
 protected:
  ServiceHistoryCacheTest() {
    session.signIn("alice");
    LocalStoreContext context = LocalStoreContext::get();
    context.accountRevision = &session.revision;
    LocalStoreContext::set(context);
  }
  AccountRequestScope scope() { return captureAccountRequestScope(session); }
  static std::vector<json::Json> items() { return {json::Json{{"id", 1}}, json::Json{{"id", 2}}}; }

  // Declared before the cache so that it is destroyed after it; the context points at the revision
  // inside this session.
  FakeSession session;
  ServiceHistoryCache cache;
};

TEST_F(ServiceHistoryCacheTest, KeyIsRevisionOwnerAndLanguage) {
  // The constructor's single signIn is what makes the revision 1 here.
  EXPECT_EQ(ServiceHistoryCache::keyOf(scope(), "de"), "1|alice|de");
}

TEST_F(ServiceHistoryCacheTest, ReadGivesWhatWasWrittenForTheSameScopeAndLanguage) {
  cache.write(scope(), "en", items());
  std::optional<ServiceHistoryCache::Items> cached = cache.read(scope(), "en");
  ASSERT_TRUE(cached);
  EXPECT_EQ(**cached, items());
}

TEST_F(ServiceHistoryCacheTest, AnotherLanguageMissesButKeepsTheEntry) {
  cache.write(scope(), "en", items());
  EXPECT_FALSE(cache.read(scope(), "fr"));
  EXPECT_TRUE(cache.hasEntry());
  EXPECT_TRUE(cache.read(scope(), "en"));
}

TEST_F(ServiceHistoryCacheTest, AWriteWithAStaleScopeDoesNothing) {
  AccountRequestScope stale = scope();
  session.signIn("bob");
  cache.write(stale, "en", items());
  EXPECT_FALSE(cache.hasEntry());
}

TEST_F(ServiceHistoryCacheTest, AnAccountRevisionChangeDropsTheEntryAtOnce) {
  cache.write(scope(), "en", items());
  session.revision.raise();
  // Asks hasEntry and not read, because a read can drop an outdated entry itself and would hide a
  // missing notification.
  EXPECT_FALSE(cache.hasEntry());
}

TEST_F(ServiceHistoryCacheTest, AReadForAnotherAccountDropsTheEntry) {
  LocalStoreContext context = LocalStoreContext::get();
  context.accountRevision = nullptr;  // no listener: the read itself must drop it
  LocalStoreContext::set(context);
  // A second cache is built after the context lost its revision, since the fixture's own was built
  // earlier.
  ServiceHistoryCache unlistened;
  unlistened.write(scope(), "en", items());
  session.signIn("bob");
  EXPECT_FALSE(unlistened.read(scope(), "en"));
  EXPECT_FALSE(unlistened.hasEntry());
}

TEST_F(ServiceHistoryCacheTest, ClearDropsTheEntry) {
  cache.write(scope(), "en", items());
  cache.clear();
  EXPECT_FALSE(cache.read(scope(), "en"));
}

}  // namespace
}  // namespace korvel::app

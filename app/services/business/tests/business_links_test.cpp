// Company invitation links: which links carry a token, and the pending token's store with
// its compare-and-clear against newer links, in the order of the calls.

#include "app/services/business/business_links.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/preferences/memory_preferences_storage.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;

// Deliberately one character short of a valid token, so a test can append a single character and
// decide by it whether the result is well formed.
const std::string kToken = "AbCdEfGhIjKlMnOpQrStUvWxYz0123456789_-AbCd";  // 42
// The two valid tokens differ in their last character alone, so a comparison that stopped early
// would take one for the other.
const std::string kTokenA = kToken + "e";                                   // 43
const std::string kTokenB = kToken + "f";

// The token goes in unescaped; a test that needs a reserved character passes it already encoded,
// as the slash case does with "%2F".
std::string appLink(const std::string& token) { return "korvelvpn://business/join?token=" + token; }

// Most rejected links differ from an accepted one in a single respect, so a failing row points at
// one rule. The slash case has the right length once decoded, 42 + 1 = 43, and has to fail on its
// character; the 42 and 44 character cases use permitted characters and have to fail on length.
TEST(BusinessLinksTokenTest, OnlyInvitationLinksWithAWellFormedTokenCarryOne) {
  struct Case {
    const char* name;
    std::string link;
    bool carries;
  };
  // The last row adds kMaxLinkBytes characters to a link that is valid by itself, so it is past
  // the limit whatever that constant is.
  const Case cases[] = {
      {"app link", appLink(kTokenA), true},
      {"app link in capitals", "KORVELVPN://BUSINESS/join?token=" + kTokenA, true},
      {"app link, slash after join", "korvelvpn://business/join/?token=" + kTokenA, true},
      {"app link with other fields and a fragment", "korvelvpn://business/join?x=1&token=" + kTokenA + "#top", true},
      {"own web host", "https://korvelvpn.test/business/join?token=" + kTokenA, true},
      {"own web host, Russian pages", "https://korvelvpn.test/ru/business/join?token=" + kTokenA, true},
      {"42 characters", appLink(kToken), false},
      {"44 characters", appLink(kTokenA + "g"), false},
      {"a plus", appLink(kToken + "+"), false},
      {"a slash", appLink(kToken + "%2F"), false},
      {"an equals sign", appLink(kToken + "="), false},
      {"no token", "korvelvpn://business/join", false},
      {"app link, web path", "korvelvpn://business/business/join?token=" + kTokenA, false},
      {"app link, other host", "korvelvpn://join?token=" + kTokenA, false},
      {"web link with user information", "https://me@korvelvpn.test/business/join?token=" + kTokenA, false},
      {"outside host", "https://evil.test/business/join?token=" + kTokenA, false},
      {"plain http", "http://korvelvpn.test/business/join?token=" + kTokenA, false},
      {"another language prefix", "https://korvelvpn.test/de/business/join?token=" + kTokenA, false},
      {"web link, app path", "https://korvelvpn.test/join?token=" + kTokenA, false},
      {"not a link", kTokenA, false},
      {"past the bound", appLink(kTokenA) + "&pad=" + std::string(BusinessLinks::kMaxLinkBytes, 'a'), false},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> token = BusinessLinks::tokenFromUri(c.link);
    EXPECT_EQ(token.has_value(), c.carries) << c.name;
    // The EXPECT above does not end the test, so the token is checked again before it is
    // dereferenced.
    if (c.carries && token) {
      // Accepted rows share one token, which shows that other fields, a fragment or capitals in
      // the scheme and host leave the extracted text unchanged.
      EXPECT_EQ(*token, kTokenA) << c.name;
    }
  }
  EXPECT_EQ(BusinessLinks::tokenFromUri(std::nullopt), std::nullopt);
}

// A store whose writes or removals fail, as a full disk would.
class RefusingStorage final : public PreferencesStorage {
 public:
  async::Future<json::Json> getAll() override { return memory.getAll(); }
  async::Future<bool> setValue(std::string key, json::Json value) override {
    // A refusal is a finished future holding false, not an exception, and the memory store is not
    // touched, so what was stored before stays readable.
    if (refuseWrites) return async::makeReadyFuture(false);
    return memory.setValue(std::move(key), std::move(value));
  }
  async::Future<bool> remove(std::string key) override {
    if (refuseRemovals) return async::makeReadyFuture(false);
    return memory.remove(std::move(key));
  }
  async::Future<bool> clear() override { return memory.clear(); }

  MemoryPreferencesStorage memory;
  bool refuseWrites = false;
  bool refuseRemovals = false;
};

// BusinessLinks is a single shared instance, so the fixture resets it before and after a test, and
// a fresh storage per fixture keeps stored tokens from crossing over.
class BusinessLinksTest : public testing::AppLoopTest {
 protected:
  BusinessLinksTest() {
    Preferences::setStorage(storage);
    links.reset();
    // The listener is added after the reset, so announced begins with the first change the test
    // itself makes.
    listening = links.pendingToken.addScopedListener([this] { announced.push_back(links.pendingToken.value()); });
  }
  ~BusinessLinksTest() override { links.reset(); }

  // Reads the memory store directly instead of asking BusinessLinks, so a test can tell what was
  // written from what is held in memory. Matching part of the key allows for a prefix around
  // kPendingKey.
  std::optional<std::string> stored() {
    const json::Json& entries = storage->memory.entries();
    for (const auto& [key, value] : entries.items()) {
      if (key.find(BusinessLinks::kPendingKey) != std::string::npos && value.is_string()) return value.get<std::string>();
    }
    return std::nullopt;
  }
  // value() rethrows the stored failure. Callers settle the future first, and "(none)" marks a
  // call that unexpectedly succeeded.
  static std::string failureText(const async::Future<bool>& f) {
    try {
      f.value();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(none)";
  }

  async::Executor::Scope scope{executor};
  std::shared_ptr<RefusingStorage> storage = std::make_shared<RefusingStorage>();
  BusinessLinks& links = BusinessLinks::instance();
  std::vector<std::optional<std::string>> announced;
  // Declared after announced, which its callback writes to, so announced still exists when this
  // handle is destroyed.
  async::ListenerHandle listening;
};

TEST_F(BusinessLinksTest, ALinkIsStoredAnnouncedAndClearedByItsReader) {
  EXPECT_FALSE(await(links.consider("https://korvelvpn.test/s/whatever")));
  EXPECT_EQ(links.generation(), 0) << "a link without a token changes nothing";

  EXPECT_TRUE(await(links.consider(appLink(kTokenA))));
  EXPECT_EQ(stored(), kTokenA);
  EXPECT_EQ(await(links.pending()), kTokenA);
  // Clearing is a compare-and-clear: the reader hands back the generation it saw and the token it
  // read, and both must still be current.
  const int seen = links.generation();
  EXPECT_TRUE(await(links.clear(seen, kTokenA)));
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_EQ(await(links.pending()), std::nullopt);
  // Two entries for one link: the token when it arrives and nullopt when it is cleared. The
  // rejected link before them announced nothing.
  EXPECT_EQ(announced, (std::vector<std::optional<std::string>>{kTokenA, std::nullopt}));
  EXPECT_TRUE(await(links.clear(links.generation(), kTokenA))) << "already gone counts as cleared";
}

TEST_F(BusinessLinksTest, ANewerLinkWinsOverAnOlderOneAndItsClear) {
  EXPECT_TRUE(await(links.consider(appLink(kTokenA))));
  // Taken between the two links, so it is current for token A and out of date as soon as B is
  // considered.
  const int seenBeforeB = links.generation();
  // Not awaited yet, so the clear for A is called while B's link is still on its way through the
  // queue.
  async::Future<bool> second = links.consider("https://korvelvpn.test/ru/business/join?token=" + kTokenB);
  EXPECT_FALSE(await(links.clear(seenBeforeB, kTokenA))) << "a newer link came since the reader looked";
  EXPECT_TRUE(await(second));
  EXPECT_EQ(stored(), kTokenB);
  EXPECT_EQ(links.pendingToken.value(), kTokenB);
  // Here the generation is current and the token is wrong, the reverse of the stale clear above;
  // either mismatch alone has to leave the store as it is.
  EXPECT_FALSE(await(links.clear(links.generation(), kTokenA))) << "not the token pending";
  EXPECT_EQ(stored(), kTokenB);
}

// Two links at once: the queue writes them in call order, so the second one is what stays.
TEST_F(BusinessLinksTest, TwoLinksInQuickSuccessionLeaveTheSecond) {
  // Both calls are made before either is awaited; awaiting the first at once would leave no
  // overlap to test.
  async::Future<bool> first = links.consider(appLink(kTokenA));
  async::Future<bool> second = links.consider(appLink(kTokenB));
  EXPECT_TRUE(await(first));
  EXPECT_TRUE(await(second));
  EXPECT_EQ(stored(), kTokenB);
  // An ASSERT, because back() on an empty vector is undefined. Looking at the last entry alone
  // leaves open whether A was announced in between.
  ASSERT_FALSE(announced.empty());
  EXPECT_EQ(announced.back(), kTokenB);
  EXPECT_EQ(links.pendingToken.value(), kTokenB);
}

// The generation counts accepted links, not changes of the token: it rises by one for the repeat,
// while announced stays at the single entry of the first call.
TEST_F(BusinessLinksTest, TheSameLinkAgainIsWrittenAgainButTellsNobody) {
  EXPECT_TRUE(await(links.consider(appLink(kTokenA))));
  const int before = links.generation();
  EXPECT_TRUE(await(links.consider(appLink(kTokenA))));
  EXPECT_EQ(links.generation(), before + 1);
  EXPECT_EQ(announced.size(), 1u);
}

TEST_F(BusinessLinksTest, StoreFailuresReachTheCallerAndTheQueueGoesOn) {
  storage->refuseWrites = true;
  async::Future<bool> refused = links.consider(appLink(kTokenA));
  // The refused call is settled before refuseWrites is switched off; otherwise its queued write
  // could run with the flag already cleared and succeed.
  EXPECT_EQ(failureText(settle(refused)), "Could not persist company invitation");
  storage->refuseWrites = false;
  EXPECT_TRUE(await(links.consider(appLink(kTokenB)))) << "the queue goes on after a failed step";
  EXPECT_EQ(stored(), kTokenB);

  // The write of B has finished by now, so the removal is the step that fails. The pending value
  // must survive it, or the invitation would vanish from view while still stored.
  storage->refuseRemovals = true;
  EXPECT_EQ(failureText(settle(links.clear(links.generation(), kTokenB))), "Could not clear company invitation");
  EXPECT_EQ(links.pendingToken.value(), kTokenB) << "a failed clear leaves the invitation pending";
}

// A token an earlier run stored is pending for this one, though nothing was announced.
TEST_F(BusinessLinksTest, ATokenOfAnEarlierRunIsPending) {
  EXPECT_TRUE(await(links.consider(appLink(kTokenA))));
  // Stands for a restart: the reset drops the value held in memory while the storage keeps its
  // entry, so pending() has to find the token in the store.
  links.reset();
  EXPECT_EQ(links.pendingToken.value(), std::nullopt);
  EXPECT_EQ(await(links.pending()), kTokenA);
  // The generation is read again after the reset, since a number seen before it belongs to the
  // earlier run.
  EXPECT_TRUE(await(links.clear(links.generation(), kTokenA)));
  EXPECT_EQ(stored(), std::nullopt);
}

}  // namespace
}  // namespace korvel::app

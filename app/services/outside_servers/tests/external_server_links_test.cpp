// Connect links of outside servers: which texts carry a payload (the link's forms, the
// payload's six members and their bounds, hostile texts of every kind), and the pending
// link: kept in the platform's secure storage until it is cleared, across a restart, and
// handed over by the application's link router without anything being claimed.

#include "app/services/outside_servers/external_server_links.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/links/share_links.h"
#include "app/services/outside_servers/tests/connect_link_fixture.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/text/ascii_case.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/plugins/secure_storage/linux_secure_storage.h"

namespace korvel::app {
namespace {

namespace fs = std::filesystem;
using json::Json;
using testing::payloadOf;
using testing::payloadOfText;
using testing::serverMembers;
using testing::siteLink;

// Links carry only the SHA-256 of this text, so its content matters only in that both sides of a
// comparison hash the same constant.
const std::string kConfiguration = "[Interface]\nPrivateKey = test\n";

// Built anew on each call, so a change made by one case cannot reach the next.
Json members() { return serverMembers("203.0.113.7", kConfiguration); }
std::string goodPayload() { return payloadOf(members()); }

// The members with one change.
Json with(const std::function<void(Json&)>& change) {
  Json m = members();
  change(m);
  return m;
}

// `accepted` says only whether a payload is found; what it contains is compared in separate
// checks.
struct LinkCase {
  const char* name;
  std::string text;
  bool accepted;
};

// EXPECT lets the remaining rows run after one fails, and the name tells which row it was.
void expectCases(const std::vector<LinkCase>& cases) {
  for (const LinkCase& c : cases) {
    const std::optional<std::string> payload = ExternalServerLinks::payloadFromText(c.text);
    EXPECT_EQ(payload.has_value(), c.accepted) << c.name;
  }
}

TEST(ExternalServerLinkForms, OnlyTheSitesConnectPathAndTheAppsConnectHostCarryAPayload) {
  const std::string p = goodPayload();
  // Read from the settings, so the rows follow the configured domain.
  const std::string site = SiteHostSettings{}.primaryDomain;
  // Where a row carries `p`, the payload itself is valid, so a refusal there comes from the form
  // of the link around it.
  expectCases({
      {"the site", "https://" + site + "/connect#" + p, true},
      {"the site with www", "https://www." + site + "/connect#" + p, true},
      {"the site in capitals", "HTTPS://" + text::asciiUpper(site) + "/connect#" + p, true},
      {"the app's scheme", "korvelvpn://connect#" + p, true},
      {"the connect scheme", "korvelconnect://connect#" + p, true},
      {"white space around it", " \n\t" + siteLink(p) + "\u00a0\ufeff ", true},
      {"the app's scheme with a path", "korvelvpn://connect/x#" + p, false},
      {"the app's scheme with a slash", "korvelvpn://connect/#" + p, false},
      {"the app's scheme, another host", "korvelvpn://import#" + p, false},
      {"a port", "https://" + site + ":443/connect#" + p, false},
      {"an empty port", "https://" + site + ":/connect#" + p, false},
      {"a port on the app's scheme", "korvelvpn://connect:9444#" + p, false},
      {"a query", "https://" + site + "/connect?ref=mail#" + p, false},
      {"an empty query", "https://" + site + "/connect?#" + p, false},
      {"user information", "https://me@" + site + "/connect#" + p, false},
      {"empty user information", "https://@" + site + "/connect#" + p, false},
      {"plain http", "http://" + site + "/connect#" + p, false},
      {"another site", "https://evil.test/connect#" + p, false},
      {"a site ending in ours", "https://not" + site + "/connect#" + p, false},
      {"a sub-domain other than www", "https://app." + site + "/connect#" + p, false},
      {"another path", "https://" + site + "/connect/#" + p, false},
      {"the path in capitals", "https://" + site + "/Connect#" + p, false},
      {"no fragment", "https://" + site + "/connect", false},
      {"an empty fragment", "https://" + site + "/connect#", false},
      {"no link at all", p, false},
      {"an empty text", "", false},
  });
  // No text at all is a different argument from the empty text in the table, which holds strings
  // only.
  EXPECT_FALSE(ExternalServerLinks::payloadFromText(std::nullopt));
  EXPECT_EQ(ExternalServerLinks::payloadFromText(siteLink(p)), p) << "the fragment as written";
}

TEST(ExternalServerLinkForms, TheTextIsBoundedBeforeItIsTrimmed) {
  const std::string link = siteLink(goodPayload());
  // The subtraction below is unsigned and would wrap to a huge count if the link were longer than
  // the bound, so the test stops here in that case.
  ASSERT_LT(link.size(), ExternalServerLinks::kMaxLinkUnits);
  const std::size_t room = ExternalServerLinks::kMaxLinkUnits - link.size();
  // Fills the link up to the bound: one of 300 units would get 1500 spaces. With one space more it
  // must be refused although trimming would make it short again, which shows that the bound is
  // applied first.
  const std::string padded = link + std::string(room, ' ');
  // A no-break space is two bytes and one unit: the bound counts units.
  std::string wide = link;
  for (std::size_t i = 0; i < room; ++i) wide += "\u00a0";
  // `wide` has more bytes than `padded` but the same 1800 units. The last row is far below the
  // bound, so it is refused for its encoding and not for its length.
  expectCases({
      {"1800 characters", padded, true},
      {"1801 characters", padded + " ", false},
      {"1800 units in more bytes", wide, true},
      {"1801 units", wide + "\u00a0", false},
      {"not UTF-8", link + "\xff", false},
  });
}

TEST(ExternalServerLinkPayload, ExactlyTheSixMembersWithTheirValues) {
  struct Case {
    const char* name;
    std::string payload;
    bool accepted;
  };
  // Two rows write their JSON by hand because a Json object cannot express them: the number 1.0
  // spelled that way, and one member given twice. Rows that swap in a "+" drop one character for
  // it, so the length stays right and only the alphabet is wrong. The row with an impossible
  // length cuts the payload to a multiple of four and adds one character, whose 6 bits cannot make
  // a byte.
  const std::vector<Case> cases = {
      {"the provider's link", goodPayload(), true},
      {"a version written 1.0", payloadOfText(R"({"version":1.0,"provider":"justhost","host":"203.0.113.7","port":9444,"token":")" +
                                              testing::kServerToken + R"(","sha256":")" + testing::sha256Of(kConfiguration) + "\"}"),
       true},
      {"999.999.999.999 fits the address pattern", payloadOf(with([](Json& m) { m["host"] = "999.999.999.999"; })), true},
      {"a seventh member", payloadOf(with([](Json& m) { m["name"] = "box"; })), false},
      {"no sha256", payloadOf(with([](Json& m) { m.erase("sha256"); })), false},
      {"no token", payloadOf(with([](Json& m) { m.erase("token"); })), false},
      {"a member twice",
       payloadOfText(R"({"version":1,"provider":"justhost","host":"203.0.113.7","port":9444,"token":")" + testing::kServerToken +
                     R"(","sha256":")" + testing::sha256Of(kConfiguration) + R"(","host":"198.51.100.1"})"),
       false},
      {"version 2", payloadOf(with([](Json& m) { m["version"] = 2; })), false},
      {"version as text", payloadOf(with([](Json& m) { m["version"] = "1"; })), false},
      {"version true", payloadOf(with([](Json& m) { m["version"] = true; })), false},
      {"another provider", payloadOf(with([](Json& m) { m["provider"] = "otherhost"; })), false},
      {"the provider in capitals", payloadOf(with([](Json& m) { m["provider"] = "JustHost"; })), false},
      {"port 9443", payloadOf(with([](Json& m) { m["port"] = 9443; })), false},
      {"port as text", payloadOf(with([](Json& m) { m["port"] = "9444"; })), false},
      {"three groups", payloadOf(with([](Json& m) { m["host"] = "203.0.113"; })), false},
      {"five groups", payloadOf(with([](Json& m) { m["host"] = "203.0.113.7.1"; })), false},
      {"four digits in a group", payloadOf(with([](Json& m) { m["host"] = "2030.0.113.7"; })), false},
      {"an empty group", payloadOf(with([](Json& m) { m["host"] = "203..113.7"; })), false},
      {"a name for a host", payloadOf(with([](Json& m) { m["host"] = "box.example.test"; })), false},
      {"a host with a blank", payloadOf(with([](Json& m) { m["host"] = "203.0.113.7 "; })), false},
      {"a host with other digits", payloadOf(with([](Json& m) { m["host"] = "\u0662\u0660\u0663.0.113.7"; })), false},
      {"a 42-character token", payloadOf(with([](Json& m) { m["token"] = testing::kServerToken.substr(1); })), false},
      {"a 44-character token", payloadOf(with([](Json& m) { m["token"] = testing::kServerToken + "A"; })), false},
      {"a token with a plus", payloadOf(with([](Json& m) { m["token"] = "+" + testing::kServerToken.substr(1); })), false},
      {"an upper-case sha256", payloadOf(with([](Json& m) { m["sha256"] = text::asciiUpper(testing::sha256Of(kConfiguration)); })),
       false},
      {"a short sha256", payloadOf(with([](Json& m) { m["sha256"] = testing::sha256Of(kConfiguration).substr(1); })), false},
      {"a list", payloadOfText("[1,2,3,4,5,6]"), false},
      {"not JSON", payloadOfText("version=1&provider=justhost"), false},
      {"not UTF-8", payloadOfText("{\"version\":1,\"provider\":\"just\xffhost\"}"), false},
      {"a character of the other alphabet", "+" + goodPayload().substr(1), false},
      {"padding left in", goodPayload() + "=", false},
      {"a length no encoding has", goodPayload().substr(0, (goodPayload().size() / 4) * 4) + "A", false},
      {"1025 characters", std::string(1025, 'A'), false},
  };
  // Each payload is tried bare and inside a link, and both answers must agree. The prefix has 20
  // characters, so even the longest payload makes a link of 1045, well under 1800; what refuses it
  // is the payload's own bound.
  for (const Case& c : cases) {
    EXPECT_EQ(ExternalServerLinks::readPayload(c.payload).has_value(), c.accepted) << c.name;
    EXPECT_EQ(ExternalServerLinks::payloadFromText("korvelvpn://connect#" + c.payload).has_value(), c.accepted) << c.name;
  }
}

TEST(ExternalServerLinkPayload, ThePayloadNamesItsServer) {
  const std::optional<ExternalServerPayload> read = ExternalServerLinks::readPayload(goodPayload());
  // The checks below dereference the result, so the test has to stop here when there is none.
  ASSERT_TRUE(read);
  EXPECT_EQ(read->host, "203.0.113.7");
  EXPECT_EQ(read->token, testing::kServerToken);
  EXPECT_EQ(read->sha256, testing::sha256Of(kConfiguration));
  EXPECT_EQ(ExternalServerLinks::host(goodPayload()), "203.0.113.7");
  // The address is handed on as written; its groups are checked for their digits, not for a range
  // up to 255.
  EXPECT_EQ(ExternalServerLinks::host(payloadOf(with([](Json& m) { m["host"] = "999.999.999.999"; }))), "999.999.999.999");
  EXPECT_FALSE(ExternalServerLinks::host("not a payload"));
}

// The pending link over the platform's secure storage in a folder of the test's own.
class PendingLinkTest : public testing::AppLoopTest {
 protected:
  PendingLinkTest() {
    // An array and not a pointer to a literal, because mkdtemp writes the folder's final name over
    // the X's.
    char pattern[] = "/tmp/korvel_outside_links_XXXXXX";
    folder = ::mkdtemp(pattern);
    // The links object is shared by the whole process, so whatever an earlier test left in it is
    // dropped before the new store is set.
    links.reset();
    links.configure(storeAt(folder));
  }
  ~PendingLinkTest() override {
    // The singleton outlives the fixture, so it has to let go of the store that was built on this
    // fixture's executor.
    links.reset();
    std::error_code ec;
    // With an error code the removal reports a failure instead of throwing, and an exception
    // leaving a destructor would end the test program.
    fs::remove_all(folder, ec);
  }

  // A new store object each time, so what it answers after restart() has to come from the folder
  // and not from an earlier object's memory.
  std::shared_ptr<plugins::SecureStorage> storeAt(const fs::path& where) {
    return std::make_shared<plugins::LinuxSecureStorage>(executor, plugins::LinuxSecureStorageSettings{.folder = where});
  }
  // Reads through a store of its own, past the one `links` holds, so it shows what was really
  // written. The temporary lives until await returns, as both belong to one expression.
  std::optional<std::string> onDisk() {
    return await(plugins::LinuxSecureStorage(executor, {.folder = folder}).read(ExternalServerLinks::kStorageKey));
  }
  // The app starts again: nothing in memory, the same store on disk.
  void restart() {
    links.reset();
    links.configure(storeAt(folder));
  }

  // Members are initialised before the constructor's body runs, so the scope is in place when the
  // first store is made.
  toolkit::async::Executor::Scope scope{executor};
  fs::path folder;
  ExternalServerLinks& links = ExternalServerLinks::instance();
};

TEST_F(PendingLinkTest, ALinkIsKeptUntilClearedAndSurvivesARestart) {
  std::vector<std::optional<std::string>> heardStored;
  // The listener reads the disk during the notification, which records what was stored at that
  // very moment. Reading after consider() returned could not tell which of the two came first.
  auto listening = links.pendingPayload.addScopedListener([&] { heardStored.push_back(onDisk()); });

  EXPECT_TRUE(await(links.consider(siteLink(goodPayload()))));
  // One accepted link gives one notification; the assertion also guards the index on the next
  // line.
  ASSERT_EQ(heardStored.size(), 1u);
  EXPECT_EQ(heardStored[0], goodPayload()) << "stored before it is announced";
  EXPECT_EQ(links.pendingPayload.value(), goodPayload());
  EXPECT_EQ(await(links.pending()), goodPayload());

  restart();
  // With the notifier empty, the answer checked next can come only from the disk.
  EXPECT_EQ(links.pendingPayload.value(), std::nullopt);
  EXPECT_EQ(await(links.pending()), goodPayload()) << "not shown yet: still there after a restart";

  settle(links.clear());
  // The notifier and the disk are both checked, because pending() would fall back to the store if
  // only the memory had been emptied.
  EXPECT_EQ(await(links.pending()), std::nullopt);
  EXPECT_EQ(onDisk(), std::nullopt);
  restart();
  EXPECT_EQ(await(links.pending()), std::nullopt) << "a cleared link does not come back";
}

TEST_F(PendingLinkTest, ANewerLinkReplacesTheOlder) {
  // Another address and another digest, so the two payloads cannot be mistaken for each other.
  const std::string newer = payloadOf(serverMembers("198.51.100.20", "other"));
  EXPECT_TRUE(await(links.consider(siteLink(goodPayload()))));
  EXPECT_TRUE(await(links.consider("korvelconnect://connect#" + newer)));
  EXPECT_EQ(await(links.pending()), newer);
  // Before the restart the answer comes from memory, after it from the disk, so the newer payload
  // must have replaced the older in both.
  restart();
  EXPECT_EQ(await(links.pending()), newer);
}

TEST_F(PendingLinkTest, OtherTextsAreNotTakenAndStoreNothing) {
  int heard = 0;
  // Added after the constructor's reset(), so only what the loop below does can be counted.
  auto listening = links.pendingPayload.addScopedListener([&] { ++heard; });
  // Three different reasons to refuse: a good payload on another site, a proper link whose payload
  // has the wrong port, and a link of the app's scheme with another host.
  for (const std::string& text : {std::string("https://evil.test/connect#") + goodPayload(),
                                  "korvelvpn://connect#" + payloadOf(with([](Json& m) { m["port"] = 22; })),
                                  std::string("korvelvpn://gift?code=ABCD")}) {
    EXPECT_FALSE(await(links.consider(text))) << text;
  }
  // A refused text must not touch the notifier at all, so a link already waiting would stay.
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(onDisk(), std::nullopt);
}

TEST_F(PendingLinkTest, AStoredTextThatIsNoPayloadIsNotPending) {
  // A whole link holds characters outside the payload's alphabet, the second text decodes but
  // names another provider, and the last is empty.
  for (const std::string& stored : {std::string("korvelvpn://connect#") + goodPayload(),
                                    payloadOf(with([](Json& m) { m["provider"] = "otherhost"; })), std::string()}) {
    // Written straight to the store, because consider() would refuse these texts and store
    // nothing.
    settle(plugins::LinuxSecureStorage(executor, {.folder = folder}).write(ExternalServerLinks::kStorageKey, stored));
    // Empties the notifier, so pending() has to read the store and check what it finds.
    restart();
    EXPECT_EQ(await(links.pending()), std::nullopt) << stored;
  }
}

TEST_F(PendingLinkTest, AStoreThatFailsKeepsTheLinkForThisRun) {
  auto failing = std::make_shared<plugins::FakeSecureStorage>(executor);
  // Writes, reads and deletes all fail, so each of the three storage helpers meets an exception or
  // a refusal in this test.
  failing->setFaults({.refuseWrites = true, .failReads = true, .refuseDeletes = true});
  links.configure(failing);
  // The answer says that the text was a connect link, not that it was stored.
  EXPECT_TRUE(await(links.consider(siteLink(goodPayload()))));
  EXPECT_EQ(links.pendingPayload.value(), goodPayload());
  // Answered from the notifier, so the failing read is not reached yet.
  EXPECT_EQ(await(links.pending()), goodPayload());
  // The log line shows that the write was tried and failed, and not merely left out.
  EXPECT_TRUE(logs.containsFragment("outside-server link not stored")) << ::testing::PrintToString(logs.formatted());
  settle(links.clear());
  // After clear() the notifier is empty, so this call does reach the failing read.
  EXPECT_EQ(await(links.pending()), std::nullopt) << "a store that cannot be read answers none";
  EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
}

TEST_F(PendingLinkTest, TheLinkRouterHandsAConnectLinkOverWithoutClaimingIt) {
  EXPECT_TRUE(await(ShareLinks::instance()._handleUri("korvelvpn://connect#" + goodPayload())));
  // Runs whatever the router left queued before the notifier and the disk are checked.
  executor.runUntilIdle();
  EXPECT_EQ(links.pendingPayload.value(), goodPayload());
  EXPECT_EQ(onDisk(), goodPayload());

  // Starts the second half empty, so that an empty notifier at the end means the tampered link was
  // not taken.
  settle(links.clear());
  // The length of 64 is right; only the final "g", which is no hex digit, makes the digest
  // invalid.
  const std::string tampered = payloadOf(with([](Json& m) { m["sha256"] = std::string(63, 'a') + "g"; }));
  EXPECT_FALSE(await(ShareLinks::instance()._handleUri("korvelvpn://connect#" + tampered))) << "not an outside-server link";
  executor.runUntilIdle();
  EXPECT_EQ(links.pendingPayload.value(), std::nullopt);
  EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
}

}  // namespace
}  // namespace korvel::app

#include "app/features/nopay/doors/list/nopay_door_list.h"

#include <gtest/gtest.h>

#include <deque>

#include "app/features/nopay/doors/tests/door_world.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;
using testing::serverDoor;

class NopayDoorListTest : public testing::DoorWorldTest {};

TEST_F(NopayDoorListTest, MergesTrustedDoorsOfEverySourceOncePerHost) {
  configured = {"door.far.example", "GATE1.site.test"};
  auto list = makeList();
  EXPECT_EQ(hostsOf(list->doors()), Strings{}) << "no doors before the server gave some";
  EXPECT_EQ(hostsOf(list->fallbackDoors()),
            (Strings{"gate1.site.test", "gate1.api2.test", "gate2.site.test", "gate2.api2.test", "door.far.example"}))
      << "a fresh install falls back on the built-in and configured doors";

  await(list->update({serverDoor("x1.site.test", "pin-x1"), serverDoor("evil.example.test", "pin-evil"),
                      serverDoor("GATE2.site.test")},
                     NopayDoorsScope::all));
  list->updateFromTxt("\"x1.site.test, t1.api2.test\"  t2.site.test");
  EXPECT_EQ(hostsOf(list->doors()), (Strings{"x1.site.test", "GATE2.site.test", "t1.api2.test", "t2.site.test",
                                             "gate1.site.test", "door.far.example"}));
  EXPECT_EQ(hostsOf(list->fallbackDoors()), (Strings{"x1.site.test", "GATE2.site.test", "t1.api2.test", "t2.site.test",
                                                     "gate1.site.test", "gate1.api2.test", "gate2.api2.test",
                                                     "door.far.example"}));
  EXPECT_EQ(list->pins()->length(), 1u) << "the untrusted door's pin is not kept";
  EXPECT_EQ(list->pins()->pinFor("x1.site.test"), "pin-x1");
}

TEST_F(NopayDoorListTest, AStartWithoutDoorsEmptiesEveryListAndThePins) {
  auto list = makeList();
  await(list->update({serverDoor("x1.site.test", "pin-x1")}, NopayDoorsScope::nopay));
  ASSERT_EQ(list->pins()->length(), 1u);
  await(list->update({}, NopayDoorsScope::nopay));
  EXPECT_TRUE(list->doors().empty());
  EXPECT_TRUE(list->fallbackDoors().empty());
  EXPECT_EQ(list->pins()->length(), 0u);
}

TEST_F(NopayDoorListTest, TxtTextsNameTrustedHosts) {
  struct Case {
    const char* name;
    std::string text;
    Strings hosts;
  };
  const std::vector<Case> cases = {
      {"quoted pair and a third after two blanks", "\"a.site.test, b.site.test\"  c.api2.test",
       {"a.site.test", "b.site.test", "c.api2.test"}},
      {"runs of commas, tabs and line ends", ",,A.Site.Test,\t\n,b.site.test,,", {"a.site.test", "b.site.test"}},
      {"duplicates kept", "a.site.test a.site.test", {"a.site.test", "a.site.test"}},
      {"untrusted dropped", "evil.test api.api2.test x.y.site.test ok.site.test", {"ok.site.test"}},
      {"quotes inside a name are removed", "a\"b\".site.test", {"ab.site.test"}},
      {"nothing", "  \"\" , ", {}},
  };
  auto list = makeList();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hostsOf(list->parseTxt(c.text)), c.hosts);
  }
}

TEST_F(NopayDoorListTest, TheCacheBringsBackDoorsAndPinsWithThePinsOnlyInSecureStorage) {
  auto list = makeList();
  await(list->update({serverDoor("x1.site.test", "pin-x1", 9), serverDoor("x2.site.test")}, NopayDoorsScope::all));
  list->updateFromTxt("t1.site.test");
  await(list->pendingWrites());

  const std::optional<std::string> cache = storedCache();
  ASSERT_TRUE(cache);
  EXPECT_EQ(cache->find("pin-x1"), std::string::npos) << *cache;
  const json::Json record = json::parse(*cache).value();
  Strings keys;
  for (const auto& [k, v] : record.items()) keys.push_back(k);
  EXPECT_EQ(keys, (Strings{"saved_at", "ttl_s", "scope", "doors", "txt", "txt_at"}));
  EXPECT_EQ(record["txt"], json::parse(R"(["t1.site.test"])").value());

  auto again = makeList();
  await(again->load());
  EXPECT_EQ(again->serverDoors(), list->serverDoors());
  EXPECT_EQ(again->scope(), NopayDoorsScope::all);
  EXPECT_EQ(again->savedAt(), list->savedAt());
  EXPECT_EQ(again->txtAt(), list->txtAt());
  EXPECT_EQ(hostsOf(again->txtDoors()), Strings{"t1.site.test"});
  EXPECT_EQ(again->pins()->pinFor("x1.site.test"), "pin-x1");
}

TEST_F(NopayDoorListTest, ABrokenCacheLeavesNoServerDoors) {
  auto writer = makeList();
  await(writer->update({serverDoor("x1.site.test", "pin-x1")}, NopayDoorsScope::all));
  const std::string good = *storedCache();
  const std::string pins = *secure->stored(std::string(NopayDoorList::kPinsKey));

  struct Case {
    const char* name;
    std::string cache;
    std::optional<std::string> pins;  // none: the stored pins as written
    bool readFails = false;
    std::size_t serverDoors;
  };
  json::Json noHost = json::parse(good).value();
  noHost["doors"][0].erase("host");
  json::Json ttlText = json::parse(good).value();
  ttlText["ttl_s"] = "3600";
  json::Json doorsObject = json::parse(good).value();
  doorsObject["doors"] = json::Json::object();
  json::Json otherStamp = json::parse(pins).value();
  otherStamp["saved_at"] = 1;
  const std::vector<Case> cases = {
      {"as written", good, std::nullopt, false, 1},
      {"a door without host", noHost.dump(), std::nullopt, false, 0},
      {"ttl of the wrong kind", ttlText.dump(), std::nullopt, false, 0},
      {"doors not a list", doorsObject.dump(), std::nullopt, false, 0},
      {"pins written for another list", good, otherStamp.dump(), false, 0},
      {"pins missing", good, std::string(""), false, 0},
      {"pins unreadable", good, std::nullopt, true, 0},
      {"not JSON", "{doors", std::nullopt, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto prefs = await(Preferences::getInstance());
    await(prefs->setString(std::string(NopayDoorList::kCacheKey), c.cache));
    secure->clearFaults();
    if (c.pins && c.pins->empty()) {
      await(secure->deleteKey(std::string(NopayDoorList::kPinsKey)));
    } else {
      secure->seed(std::string(NopayDoorList::kPinsKey), c.pins.value_or(pins));
    }
    if (c.readFails) secure->setFaults({.failReads = true});
    auto list = makeList();
    await(list->load());
    EXPECT_EQ(list->serverDoors().size(), c.serverDoors);
    EXPECT_EQ(list->pins()->length(), c.serverDoors);
  }
}

// Preferences storage whose writes land only when the test lets them, newest first.
class GatedStorage final : public PreferencesStorage {
 public:
  struct Pending {
    std::string key;
    json::Json value;
    toolkit::async::Completer<bool> done;
  };
  toolkit::async::Future<json::Json> getAll() override { return toolkit::async::makeReadyFuture(entries); }
  toolkit::async::Future<bool> setValue(std::string key, json::Json value) override {
    pending.push_back({std::move(key), std::move(value), {}});
    return pending.back().done.future();
  }
  toolkit::async::Future<bool> remove(std::string) override { return toolkit::async::makeReadyFuture(true); }
  toolkit::async::Future<bool> clear() override { return toolkit::async::makeReadyFuture(true); }
  // Lands the newest pending write.
  bool landNewest() {
    if (pending.empty()) return false;
    Pending p = std::move(pending.back());
    pending.pop_back();
    entries[p.key] = p.value;
    p.done.complete(true);
    return true;
  }
  json::Json entries = json::Json::object();
  std::deque<Pending> pending;
};

TEST_F(NopayDoorListTest, ALaterWriteNeverLosesToAnEarlierOneThatLandsLate) {
  auto storage = std::make_shared<GatedStorage>();
  Preferences::setStorage(storage);
  auto list = makeList();
  toolkit::async::Future<void> first = list->update({serverDoor("x1.site.test")}, NopayDoorsScope::nopay);
  executor.runUntilIdle();
  toolkit::async::Future<void> second = list->update({serverDoor("x2.site.test")}, NopayDoorsScope::all);
  list->updateFromTxt("t1.site.test");
  // Whatever is pending lands newest first, as a storage that completes out of order would.
  for (int i = 0; i < 10; ++i) {
    executor.runUntilIdle();
    if (!storage->landNewest()) break;
  }
  executor.runUntilIdle();
  ASSERT_TRUE(first.isReady() && second.isReady());
  const std::string key = std::string(Preferences::kKeyPrefix) + std::string(NopayDoorList::kCacheKey);
  const json::Json stored = json::parse(storage->entries[key].get<std::string>()).value();
  EXPECT_EQ(stored["doors"][0]["host"], "x2.site.test");
  EXPECT_EQ(stored["scope"], "all");
  EXPECT_EQ(stored["txt"], json::parse(R"(["t1.site.test"])").value());
}

class CountingLookup final : public NopayTxtLookup {
 public:
  toolkit::async::Future<std::optional<std::string>> lookup() override {
    ++calls;
    if (fail) return toolkit::async::makeFailedFuture<std::optional<std::string>>(std::make_exception_ptr(std::runtime_error("down")));
    return toolkit::async::makeReadyFuture(answer);
  }
  int calls = 0;
  bool fail = false;
  std::optional<std::string> answer = std::string("t1.site.test");
};

TEST_F(NopayDoorListTest, DnsRefreshRunsOnlyWithServerDoorsAndAStaleRecord) {
  auto list = makeList();
  auto lookup = std::make_shared<CountingLookup>();
  await(list->refreshFromDns(lookup));
  EXPECT_EQ(lookup->calls, 0) << "never fetched before the server gave doors";

  await(list->update({serverDoor("x1.site.test")}, NopayDoorsScope::nopay));
  lookup->fail = true;
  await(list->refreshFromDns(lookup));
  EXPECT_EQ(lookup->calls, 1);
  EXPECT_FALSE(list->txtAt()) << "a failed fetch leaves the record stale";

  lookup->fail = false;
  lookup->answer = "evil.example.test";
  await(list->refreshFromDns(lookup));
  EXPECT_EQ(lookup->calls, 2);
  EXPECT_FALSE(list->txtAt()) << "a text naming no trusted door is ignored";

  lookup->answer = "t1.site.test";
  await(list->refreshFromDns(lookup));
  EXPECT_EQ(hostsOf(list->txtDoors()), Strings{"t1.site.test"});
  executor.advance(3599s);
  await(list->refreshFromDns(lookup));
  EXPECT_EQ(lookup->calls, 3) << "fetched less than an hour ago";
  executor.advance(1s);
  await(list->refreshFromDns(lookup));
  EXPECT_EQ(lookup->calls, 4);
}

}  // namespace
}  // namespace korvel::app

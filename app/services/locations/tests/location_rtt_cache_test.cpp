/*
 * Drives the latency cache with a scripted preferences storage and a wall clock moved by hand,
 * covering the age limits, key forms, batched saves, damaged stored texts and the merging of
 * stored with new rows. Saves are only queued by a change, so a test calls step before it looks at
 * storedDoc. Tests that begin with stored rows use storeText and then either await the load or let
 * a queued save bring it about. The counts of changes and of storage writes show what was accepted
 * and what was batched.
 */
#include "app/services/locations/location_rtt_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/local_stores/tests/local_store_test.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

class LocationRttCacheTest : public testing::LocalStoreTest {
 protected:
  // The table is process-wide and outlives a test, so it is cleared on both sides to keep rows and
  // queued saves away from other tests.
  LocationRttCacheTest() { LocationRttCache::reset(); }
  ~LocationRttCacheTest() override { LocationRttCache::reset(); }

  // Lets the queued save (and the load it waits for) run.
  void step() { executor.runUntilIdle(); }

  std::optional<json::Json> storedDoc() {
    std::optional<std::string> text = prefs()->getString(LocationRttCache::kPreferenceKey);
    if (!text) return std::nullopt;
    return json::parse(*text).value();
  }

  // Puts a stored text in place and makes the next load read it from the storage.
  void storeText(const std::string& text) {
    // The write has to finish before the storage is installed again, or the next read could miss
    // the text.
    await(prefs()->setString(LocationRttCache::kPreferenceKey, text));
    Preferences::setStorage(storage);
  }

  int changes() const { return LocationRttCache::changes().value(); }
};

TEST_F(LocationRttCacheTest, ReusableOnlyUnderTheSameContextWithinTheWindow) {
  const std::string ctx = "d:19026bae3bf6bdb6:de";
  struct Case {
    const char* name;
    time::Duration wallShift;  // how far the wall clock moves after the record
    std::optional<std::string> asked;
    bool reusable;
  };
  // Both ends of the window are inclusive: ages of 600 s and -60 s are reusable, 601 s and -61 s
  // are not. The two context cases use 599 s, so that only the context can refuse them.
  const std::vector<Case> cases = {
      {"599 s old, same context", 599s, ctx, true},
      {"600 s old, same context", 600s, ctx, true},
      {"601 s old", 601s, ctx, false},
      {"no context asked", 599s, std::nullopt, false},
      {"another context", 599s, std::string("d:19026bae3bf6bdb6:nl"), false},
      {"30 s in the future", -30s, ctx, true},
      {"60 s in the future", -60s, ctx, true},
      {"61 s in the future", -61s, ctx, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Leaves the row recorded below as the only one in each case.
    LocationRttCache::reset();
    const time::WallTime start = clock.wallNow();
    ASSERT_TRUE(LocationRttCache::record("fra-1", 30, LocationRttCache::kSourceBestLocation, {.context = ctx}));
    // A positive shift ages the row; a negative one puts its time in the future, as when the
    // device's clock is set back.
    clock.setWallTime(start + c.wallShift);
    const std::optional<LocationRtt> row = LocationRttCache::reusable("fra-1", c.asked);
    EXPECT_EQ(row.has_value(), c.reusable);
    if (row) {
      EXPECT_EQ(row->ms, 30);
    }
    // Each case starts from the same time, so shifts do not add up.
    clock.setWallTime(start);
  }
  // A row without a context is never reusable.
  LocationRttCache::record("ams-1", 30);
  EXPECT_FALSE(LocationRttCache::reusable("ams-1", ctx));
}

TEST_F(LocationRttCacheTest, RowsOlderThanADayAreNotAnsweredAndLeaveAtTheNextSave) {
  const time::WallTime start = clock.wallNow();
  LocationRttCache::record("old-1", 50);
  clock.setWallTime(start + 2min);
  LocationRttCache::record("young-1", 60);
  step();
  // Proves that old-1 reached the storage, so its absence further down can only come from the
  // later save.
  ASSERT_TRUE(storedDoc()->at("rows").contains("old-1"));

  clock.setWallTime(start + 24h + 1min);  // old-1 is 24 h 1 min old, young-1 23 h 59 min
  EXPECT_FALSE(LocationRttCache::of("old-1"));
  ASSERT_TRUE(LocationRttCache::of("young-1"));
  EXPECT_EQ(LocationRttCache::of("young-1")->ms, 60);

  // Lookups do not write; a new row is needed to queue the save that drops old-1.
  LocationRttCache::record("new-1", 70);
  step();
  const json::Json rows = storedDoc()->at("rows");
  EXPECT_FALSE(rows.contains("old-1"));
  EXPECT_TRUE(rows.contains("young-1"));
  EXPECT_TRUE(rows.contains("new-1"));
}

TEST_F(LocationRttCacheTest, BestOfTakesTheFirstOfEqualRowsAndPassesOverMissingAndStaleKeys) {
  const time::WallTime start = clock.wallNow();
  LocationRttCache::record("stale", 5, "picker_probe");
  // At 25 h the first row is too old, although its 5 ms would otherwise win.
  clock.setWallTime(start + 25h);
  LocationRttCache::record("a", 40, "first");
  LocationRttCache::record("b", 35, "second");
  LocationRttCache::record("c", 35, "third");

  // The first two keys have no row to offer, "a" gives 40, "b" improves it to 35, and "c" with an
  // equal 35 does not replace it. The source tells the equal rows apart.
  const std::optional<LocationRtt> best = LocationRttCache::bestOf({"stale", "missing", "a", "b", "c"});
  ASSERT_TRUE(best);
  EXPECT_EQ(best->ms, 35);
  EXPECT_EQ(best->src, "second");
  EXPECT_FALSE(LocationRttCache::bestOf({"stale", "missing"}));
  EXPECT_FALSE(LocationRttCache::bestOf({}));
}

TEST_F(LocationRttCacheTest, KeysAreTrimmedAndLowerCasedAndBadRecordsAreRefused) {
  // A context that ends in a colon is one taken without a known country.
  EXPECT_TRUE(LocationRttCache::record("  FRA-1 \t", 42, "picker_probe", {.context = "d:0011223344556677:"}));
  ASSERT_TRUE(LocationRttCache::of("Fra-1"));
  EXPECT_EQ(LocationRttCache::of("fra-1")->src, "picker_probe");
  step();
  EXPECT_TRUE(storedDoc()->at("rows").contains("fra-1"));
  EXPECT_EQ(changes(), 1);

  // Taken after the first save has run, so any further write would come from the refused records.
  const int writes = storage->writeCount;
  EXPECT_FALSE(LocationRttCache::record("   ", 42));
  EXPECT_FALSE(LocationRttCache::record("ams-1", 0));
  EXPECT_FALSE(LocationRttCache::record("ams-1", -3));
  // One row fails by its key and the other by its value. With none accepted, the counter must not
  // move.
  EXPECT_EQ(LocationRttCache::recordAll({{" ", 10}, {"x", 0}}, std::nullopt), 0);
  step();
  EXPECT_EQ(changes(), 1);
  EXPECT_EQ(storage->writeCount, writes);
  EXPECT_FALSE(LocationRttCache::of("ams-1"));

  // A new measurement replaces the row whatever the values.
  LocationRttCache::record("fra-1", 90, "best_location");
  EXPECT_EQ(LocationRttCache::of("fra-1")->ms, 90);
  // The new record gave no context, and the one of the replaced row is not carried over.
  EXPECT_FALSE(LocationRttCache::of("fra-1")->ctx);
}

TEST_F(LocationRttCacheTest, ChangesWithinOneStepMakeOneWriteInTheStoredForm) {
  // Loading first gives a settled write count to compare with.
  await(LocationRttCache::load());
  const int writes = storage->writeCount;
  for (int i = 1; i <= 10; ++i) LocationRttCache::record("loc-" + std::to_string(i), i);
  EXPECT_EQ(changes(), 10);
  step();
  EXPECT_EQ(storage->writeCount, writes + 1);

  const int before = changes();
  // The blank key is refused, so two of the three rows count, and they raise the counter once, not
  // twice.
  EXPECT_EQ(LocationRttCache::recordAll({{"x-1", 11}, {"x-2", 12}, {" ", 13}}, std::string("b:0011223344556677:de"),
                                        "nopay_best"),
            2);
  EXPECT_EQ(changes(), before + 1);
  step();
  EXPECT_EQ(storage->writeCount, writes + 2);

  const json::Json doc = *storedDoc();
  EXPECT_EQ(doc.at("v"), 1);
  const json::Json& x1 = doc.at("rows").at("x-1");
  EXPECT_EQ(x1.at("ms"), 11);
  // Times are stored as Unix milliseconds.
  EXPECT_EQ(x1.at("at"), time::toUnixMillis(clock.wallNow()));
  EXPECT_EQ(x1.at("src"), "nopay_best");
  EXPECT_EQ(x1.at("ctx"), "b:0011223344556677:de");
  // An unknown context is left out of the stored row, not written as null or as an empty text.
  EXPECT_FALSE(doc.at("rows").at("loc-3").contains("ctx"));
  // Both rows of the bulk record share one time.
  EXPECT_EQ(LocationRttCache::of("x-1")->at, LocationRttCache::of("x-2")->at);
}

TEST_F(LocationRttCacheTest, LoadSkipsRowsOfTheWrongTypesAndKeepsTheRest) {
  // One second old, far inside the 24 h limit, so a row that is missing below was skipped for its
  // form and not for its age.
  const std::int64_t at = time::toUnixMillis(clock.wallNow()) - 1000;
  const std::string atText = std::to_string(at);
  // Two rows survive. "plain" does so because a source of the wrong type and an empty context
  // merely count as unknown, whereas a bad ms, a bad time, a value that is no object or an empty
  // key costs the whole row.
  storeText(R"({"v":1,"rows":{)"
            R"("good":{"ms":42,"at":)" + atText + R"(,"src":"picker_probe","ctx":"d:0011223344556677:de"},)"
            R"("plain":{"ms":7,"at":)" + atText + R"(,"src":5,"ctx":""},)"
            R"("zero":{"ms":0,"at":)" + atText + R"(,"src":"x"},)"
            R"("text-ms":{"ms":"42","at":)" + atText + R"(,"src":"x"},)"
            R"("real-ms":{"ms":4.5,"at":)" + atText + R"(,"src":"x"},)"
            R"("text-at":{"ms":9,"at":"yesterday"},)"
            R"("no-object":17,)"
            R"("":{"ms":3,"at":)" + atText + R"(}}})");
  await(LocationRttCache::load());
  // The load raises the counter once, although it brought in two rows.
  EXPECT_EQ(changes(), 1);

  const std::optional<LocationRtt> good = LocationRttCache::of("good");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->ms, 42);
  EXPECT_EQ(good->src, "picker_probe");
  EXPECT_EQ(good->ctx, "d:0011223344556677:de");
  EXPECT_EQ(time::toUnixMillis(good->at), at);

  const std::optional<LocationRtt> plain = LocationRttCache::of("plain");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->src, "");
  EXPECT_FALSE(plain->ctx);

  for (const char* skipped : {"zero", "text-ms", "real-ms", "text-at", "no-object"}) {
    EXPECT_FALSE(LocationRttCache::of(skipped)) << skipped;
  }
  // Once per process.
  await(LocationRttCache::load());
  EXPECT_EQ(changes(), 1);
}

TEST_F(LocationRttCacheTest, ADamagedStoredTextLoadsNothingAndIsReplacedAtTheNextSave) {
  // Covers text that is no JSON, the wrong shape at either level, a repeated key, a time out of
  // range and an oversized text. The last is valid JSON: its padding alone fills the limit, and
  // the characters around it go past it.
  const std::vector<std::string> damaged = {
      "{not json",
      R"({"v":1,"rows":[]})",
      R"(["rows"])",
      R"({"v":1,"rows":{"a":{"ms":5,"at":1}},"rows":{}})",  // a key given twice
      R"({"v":1,"rows":{"a":{"ms":5,"at":99999999999999999}}})",  // a time no clock holds
      std::string(R"({"v":1,"rows":{},"pad":")") + std::string(LocationRttCache::kMaxStoredBytes, 'x') + "\"}",
  };
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text.substr(0, 60));
    // Forgets the previous case's load too; otherwise the load below would answer that finished
    // one and never read the new text.
    LocationRttCache::reset();
    storeText(text);
    await(LocationRttCache::load());
    // A load that yields no rows does not count as a change.
    EXPECT_EQ(changes(), 0);
    EXPECT_FALSE(LocationRttCache::of("a"));

    LocationRttCache::record("fra-1", 21);
    step();
    const std::optional<json::Json> doc = storedDoc();
    ASSERT_TRUE(doc);
    // Exactly one row shows that the damaged text was replaced and not merged.
    EXPECT_EQ(doc->at("rows").size(), 1u);
    EXPECT_EQ(doc->at("rows").at("fra-1").at("ms"), 21);
  }
  // No error of a load or a save may escape to the executor's unhandled failures.
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(LocationRttCacheTest, ASaveWaitsForTheLoadAndAStoredRowOnlyReplacesAnOlderOne) {
  const std::int64_t now = time::toUnixMillis(clock.wallNow());
  // The records below carry the present time. "older" is stored 5 s before it, so the recorded 50
  // stays; "newer" is stored 5 s after it, so the stored 13 wins over 60; "kept" has no rival.
  storeText(R"({"v":1,"rows":{"kept":{"ms":11,"at":)" + std::to_string(now - 5000) +
            R"(,"src":"x"},"older":{"ms":12,"at":)" + std::to_string(now - 5000) +
            R"(,"src":"x"},"newer":{"ms":13,"at":)" + std::to_string(now + 5000) + R"(,"src":"x"}}})");
  // Recorded before the stored rows were read.
  LocationRttCache::record("older", 50);
  LocationRttCache::record("newer", 60);
  // No test code calls load here: the queued save brings it about, waits for it and then writes
  // the merged table. Had it written first, "kept" would be lost.
  step();

  EXPECT_EQ(LocationRttCache::of("kept")->ms, 11);
  EXPECT_EQ(LocationRttCache::of("older")->ms, 50);
  EXPECT_EQ(LocationRttCache::of("newer")->ms, 13);
  const json::Json rows = storedDoc()->at("rows");
  EXPECT_EQ(rows.at("kept").at("ms"), 11);
  EXPECT_EQ(rows.at("older").at("ms"), 50);
  EXPECT_EQ(rows.at("newer").at("ms"), 13);
}

TEST_F(LocationRttCacheTest, AFailedWriteKeepsTheTableAndTheNextChangeWritesAgain) {
  await(LocationRttCache::load());
  // Fails the writes only after the load is over, so just the save is affected.
  storage->writes = testing::ScriptedPreferencesStorage::Writes::fail;
  LocationRttCache::record("a-1", 10);
  step();
  EXPECT_EQ(LocationRttCache::of("a-1")->ms, 10);
  storage->writes = testing::ScriptedPreferencesStorage::Writes::keep;
  // A save writes the whole table, so this change also carries a-1, whose own write failed.
  LocationRttCache::record("b-1", 20);
  step();
  const json::Json rows = storedDoc()->at("rows");
  EXPECT_TRUE(rows.contains("a-1"));
  EXPECT_TRUE(rows.contains("b-1"));
  EXPECT_TRUE(unhandled.empty());
}

// A plain TEST is enough, since nothing here touches the shared table or the clock.
TEST(LocationRttTest, TextFormAndEquality) {
  LocationRtt a{42, time::fromUnixMillis(1767225600000), "picker_probe", std::string("d:0011223344556677:de")};
  LocationRtt b = a;
  EXPECT_EQ(a, b);
  // Equal values must hash alike, or unordered containers would treat them as different keys.
  EXPECT_EQ(std::hash<LocationRtt>{}(a), std::hash<LocationRtt>{}(b));
  b.ctx.reset();
  EXPECT_NE(a, b);
  // Only the start is compared, because the text of the time comes next.
  EXPECT_TRUE(a.toString().starts_with("LocationRtt(42 ms, picker_probe, "));
  EXPECT_NE(a.toString().find("d:0011223344556677:de"), std::string::npos);
  // Without a context the text leaves that part out.
  EXPECT_EQ(b.toString().find("d:"), std::string::npos);
}

}  // namespace
}  // namespace korvel::app

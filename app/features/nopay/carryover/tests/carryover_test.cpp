/*
 * Pins the JSON reading and writing rules of Carryover with literal texts. Reading is tried on
 * missing, mistyped and fractional members, then entry() and exit() are checked against lists of
 * mixed roles. Last, a full and a bare record are written, compared with the exact dumped text and
 * read back. The cases share no state, so they can run in any order.
 */
#include "app/features/nopay/carryover/carryover.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/json/reader.h"

namespace korvel::app {
namespace {

json::Json parsed(const std::string& text) { return json::parse(text).value(); }

// An empty object gives the defaults first, and that record then serves as the expected value for
// a JSON text that is no object at all.
TEST(CarryoverTest, MembersReadByKindWithTheirDefaults) {
  const Carryover empty = Carryover::fromJson(json::Json::object());
  EXPECT_EQ(empty.mode, "single");
  EXPECT_EQ(empty.quantity, 1);
  EXPECT_TRUE(empty.locations.empty());
  EXPECT_FALSE(empty.exitOnly);
  EXPECT_FALSE(empty.direct);
  EXPECT_EQ(Carryover::fromJson(json::Json("not an object")), empty);

  struct Case {
    const char* name;
    const char* location;
    std::string groupId;
    std::optional<std::int64_t> packageId;
  };
  // Ids and package ids follow different rules: the text "7" would be a valid group id but gives
  // no package id. The spaces and the leading zero of " 07 " must survive. The case -3.5 tells
  // cutting towards zero (-3) from rounding down (-4).
  const std::vector<Case> cases = {
      {"text id as it stands", R"({"group_id": " 07 ", "package_id": 9})", " 07 ", 9},
      {"integer id as its decimal text", R"({"group_id": 42})", "42", std::nullopt},
      {"real id cut to its integer part", R"({"group_id": 4.9, "package_id": 12.7})", "4", 12},
      {"negative real id", R"({"group_id": -3.5})", "-3", std::nullopt},
      {"truth value is no id", R"({"group_id": true, "package_id": "7"})", "", std::nullopt},
      {"null is no id", R"({"group_id": null, "package_id": null})", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CarryoverLocation read = CarryoverLocation::fromJson(parsed(c.location));
    EXPECT_EQ(read.groupId, c.groupId);
    EXPECT_EQ(read.packageId, c.packageId);
    // None of the cases names a role, so each must end with the default.
    EXPECT_EQ(read.role, "exit");
  }

  // One wrong member must not spoil its neighbours. Of the three list members only the object
  // stays, 2.7 becomes 2, and "direct" is present because it is an object, though its "on" is a
  // text and reads as false.
  const Carryover odd = Carryover::fromJson(parsed(
      R"({"mode": 5, "quantity": 2.7, "locations": ["x", {"role": "exit"}, 3], "exit_only": "no", "direct": {"on": "yes"}})"));
  EXPECT_EQ(odd.mode, "single");
  EXPECT_EQ(odd.quantity, 2);
  EXPECT_EQ(odd.locations.size(), 1u);
  EXPECT_FALSE(odd.exitOnly);
  // ASSERT rather than EXPECT, because the next check dereferences the optional.
  ASSERT_TRUE(odd.direct);
  EXPECT_EQ(*odd.direct, (CarryoverDirect{.country = "", .on = false}));
  EXPECT_EQ(Carryover::fromJson(parsed(R"({"quantity": "3"})")).quantity, 1) << "a text is no integer";
}

TEST(CarryoverTest, EntryAndExitByRole) {
  struct Case {
    const char* name;
    const char* json;
    std::optional<std::string> entryCity;
    std::optional<std::string> exitCity;
  };
  // List order matters only between locations of the same kind: in the last case both count as
  // exits, and "ams" wins by coming first.
  const std::vector<Case> cases = {
      {"entry only", R"({"locations": [{"role": "entry", "city_id": "msk"}]})", "msk", std::nullopt},
      {"exit before entry",
       R"({"locations": [{"role": "exit", "city_id": "fra"}, {"role": "entry", "city_id": "msk"}]})", "msk", "fra"},
      {"any other role is the exit", R"({"locations": [{"role": "middle", "city_id": "ams"}]})", std::nullopt, "ams"},
      {"no role is the exit", R"({"locations": [{"city_id": "ams"}, {"role": "exit", "city_id": "fra"}]})",
       std::nullopt, "ams"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Carryover read = Carryover::fromJson(parsed(c.json));
    const std::optional<CarryoverLocation> entry = read.entry();
    const std::optional<CarryoverLocation> exit = read.exit();
    // Compared as optionals, so a missing location is not mistaken for one with an empty city id.
    EXPECT_EQ(entry ? std::optional(entry->cityId) : std::nullopt, c.entryCity);
    EXPECT_EQ(exit ? std::optional(exit->cityId) : std::nullopt, c.exitCity);
  }
}

TEST(CarryoverTest, WrittenFormReadsBackTheSameRecord) {
  // The second location leaves out its package id and names on purpose: the id must be written as
  // null, the names as empty texts.
  const Carryover full{
      .mode = "pair",
      .quantity = 2,
      .locations = {{.role = "entry", .groupId = "7", .cityId = "msk", .packageId = 70, .country = "RU",
                     .countryName = "Россия", .cityName = "Москва"},
                    {.role = "exit", .groupId = "3", .cityId = "fra", .country = "DE"}},
      .exitOnly = CarryoverExitOnly{.groupId = "3", .cityId = "fra", .packageId = 31},
      .direct = CarryoverDirect{.country = "RU", .on = true},
  };
  const json::Json written = full.toJson();
  // The dump is compared as text, so a changed key order or a dropped null fails here even when
  // the record would still read back equal.
  EXPECT_EQ(written.dump(),
            R"({"mode":"pair","quantity":2,"locations":[)"
            R"({"role":"entry","group_id":"7","city_id":"msk","package_id":70,"country":"RU","country_name":"Россия","city_name":"Москва"},)"
            R"({"role":"exit","group_id":"3","city_id":"fra","package_id":null,"country":"DE","country_name":"","city_name":""}],)"
            R"("exit_only":{"group_id":"3","city_id":"fra","package_id":31},"direct":{"country":"RU","on":true}})");
  EXPECT_EQ(Carryover::fromJson(written), full);

  const Carryover bare = Carryover::fromJson(json::Json::object());
  EXPECT_EQ(bare.toJson().dump(), R"({"mode":"single","quantity":1,"locations":[],"exit_only":null,"direct":null})");
  EXPECT_EQ(Carryover::fromJson(bare.toJson()), bare);
}

}  // namespace
}  // namespace korvel::app

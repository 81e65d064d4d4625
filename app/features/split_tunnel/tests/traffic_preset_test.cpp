// Reading a traffic preset of the location split: strict id and name, lenient rest.

#include "app/features/split_tunnel/traffic_preset.h"

#include <gtest/gtest.h>

#include "lib/json/reader.h"

namespace korvel::app {
namespace {

json::Json parsed(const char* text) { return json::parse(text).value(); }

TEST(TrafficPresetTest, APresetReadsItsNamesListsAndCount) {
  // The 5 among the names and the 7 among the networks are dropped one by one; their valid
  // neighbours stay.
  const TrafficPreset preset = TrafficPreset::fromJson(parsed(
      R"({"id": "country:DE", "name": "Germany", "names": {"de": "Deutschland", "ru": 5},
          "networks": ["192.0.2.0/24", 7], "domains": ["bank.example"], "network_count": 1})"));
  EXPECT_EQ(preset.id, "country:DE");
  EXPECT_EQ(preset.nameFor("de"), "Deutschland");
  EXPECT_EQ(preset.nameFor("ru"), "Germany") << "a name that is not a text is passed over";
  EXPECT_EQ(preset.nameFor("fr"), "Germany");
  EXPECT_EQ(preset.networks, (std::vector<std::string>{"192.0.2.0/24"}));
  EXPECT_EQ(preset.domains, (std::vector<std::string>{"bank.example"}));
  // The count is read from its own member, not worked out from the length of the list.
  EXPECT_EQ(preset.networkCount, 1);
}

TEST(TrafficPresetTest, AnIdOrNameThatIsNotATextFailsTheReadingAndTheRestFallsBack) {
  // In turn: an id of the wrong type, a missing id, a null name, and a value that is no object.
  for (const char* text : {R"({"id": 5, "name": "x"})", R"({"name": "x"})", R"({"id": "a", "name": null})", R"([1])"}) {
    EXPECT_THROW(TrafficPreset::fromJson(parsed(text)), TrafficPresetFormatException) << text;
  }
  // Each optional member has the wrong type here, even the count as the text "3", and each keeps
  // its default.
  const TrafficPreset bare =
      TrafficPreset::fromJson(parsed(R"({"id": "a", "name": "A", "names": [], "networks": {}, "network_count": "3"})"));
  EXPECT_TRUE(bare.names.empty());
  EXPECT_TRUE(bare.networks.empty());
  EXPECT_EQ(bare.networkCount, 0);
}

}  // namespace
}  // namespace korvel::app

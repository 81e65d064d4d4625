// The location split configuration, its presets and rules: what each JSON form reads as, what
// is written back (member order included), and which malformed members fail the whole reading.

#include "app/models/location_split_config.h"

#include <gtest/gtest.h>

#include "lib/json/reader.h"

namespace korvel::app {
namespace {

json::Json parsed(const std::string& text) { return json::parse(text).value(); }
std::string compact(const std::string& text) { return parsed(text).dump(); }

TEST(LocationSplitConfigTest, ReadsAndWritesTheGoldenForms) {
  struct Case {
    const char* name;
    const char* read;
    const char* written;
  };
  const Case cases[] = {
      {"an empty object", "{}", R"({"revision":0,"entry_service_id":"","others":"direct","presets":[],"rules":[]})"},
      {"nulls read as absent, app keys as empty lists",
       R"({"revision":null,"entry_service_id":null,"others":null,"presets":null,"rules":null,
           "app_destinations":null,"app_presets":null})",
       R"({"revision":0,"entry_service_id":"","others":"direct","presets":[],"rules":[],
           "app_destinations":[],"app_presets":[]})"},
      {"members out of order are written in order",
       R"({"rules":[{"destination":"direct","preset_id":"youtube"}],"others":"12","revision":9007199254740993,
           "entry_service_id":"11"})",
       R"({"revision":9007199254740993,"entry_service_id":"11","others":"12","presets":[],
           "rules":[{"preset_id":"youtube","destination":"direct"}]})"},
      {"a catalogue preset loses its names and count, app destinations become texts",
       R"({"presets":[{"id":"country:DE","name":"Germany","names":{"de":"Deutschland"},"network_count":4}],
           "app_destinations":[12, "13", true]})",
       R"({"revision":0,"entry_service_id":"","others":"direct",
           "presets":[{"id":"country:DE","name":"Germany","networks":[],"domains":[]}],"rules":[],
           "app_destinations":["12","13","true"]})"},
      {"an app preset list skips what is no object",
       R"({"app_presets":[5,{"labels":{"c:\\a.exe":"A"},"destination":"12","packages":[" c:\\a.exe ","c:\\a.exe"],
           "name":"N","id":"p"}]})",
       R"({"revision":0,"entry_service_id":"","others":"direct","presets":[],"rules":[],
           "app_presets":[{"id":"p","name":"N","packages":["c:\\a.exe"],"destination":"12",
           "labels":{"c:\\a.exe":"A"}}]})"},
      {"unknown members survive after the known ones, in rules too",
       R"({"future":{"x":1},"rules":[{"weight":2,"preset_id":"a","destination":"block"}],"others":"direct",
           "others_explicit":true})",
       R"({"revision":0,"entry_service_id":"","others":"direct","presets":[],
           "rules":[{"preset_id":"a","destination":"block","weight":2}],"future":{"x":1},"others_explicit":true})"},
  };
  for (const Case& c : cases) {
    const LocationSplitConfig config = LocationSplitConfig::fromJson(parsed(c.read));
    EXPECT_EQ(config.toJson().dump(), compact(c.written)) << c.name;
    EXPECT_EQ(LocationSplitConfig::fromJson(config.toJson()).toJson().dump(), compact(c.written))
        << c.name << ": written and read again";
  }
}

TEST(LocationSplitConfigTest, TheAppKeysTellAbsentFromEmpty) {
  const LocationSplitConfig absent = LocationSplitConfig::fromJson(parsed("{}"));
  EXPECT_FALSE(absent.appDestinations);
  EXPECT_FALSE(absent.appPresets);
  const LocationSplitConfig empty = LocationSplitConfig::fromJson(parsed(R"({"app_destinations":[]})"));
  ASSERT_TRUE(empty.appDestinations);
  EXPECT_TRUE(empty.appDestinations->empty()) << "present, even empty: programs may go through other services";
}

TEST(LocationSplitConfigTest, EditsAreWrittenOverWhatWasRead) {
  LocationSplitConfig config = LocationSplitConfig::fromJson(
      parsed(R"({"revision":3,"entry_service_id":"11","rules":[{"preset_id":"a","destination":"direct","note":"n"}],
                 "app_destinations":["12"],"extra":1})"));
  config.rules[0].destination = "block";
  config.rules.push_back({.destination = "12", .presetId = "custom:x"});
  config.presets.push_back({.id = "custom:x", .name = "X", .networks = {"10.0.0.0/8"}, .domains = {"a.example"}});
  config.appDestinations.reset();
  config.appPresets = std::vector<AppRoutePreset>{AppRoutePreset("p", "P", {"c:\\b.exe"}, "direct")};
  config.others = "12";
  EXPECT_EQ(config.toJson().dump(),
            compact(R"({"revision":3,"entry_service_id":"11","others":"12",
                        "presets":[{"id":"custom:x","name":"X","networks":["10.0.0.0/8"],"domains":["a.example"]}],
                        "rules":[{"preset_id":"a","destination":"block","note":"n"},
                                 {"preset_id":"custom:x","destination":"12"}],
                        "app_presets":[{"id":"p","name":"P","packages":["c:\\b.exe"],"destination":"direct","labels":{}}],
                        "extra":1})"))
      << "a dropped app key is not written back from the object as read";
}

TEST(LocationSplitConfigTest, AMalformedMemberFailsTheWholeReading) {
  const char* cases[] = {
      "[]",
      R"({"revision":"3"})",
      R"({"revision":1.5})",
      R"({"entry_service_id":11})",
      R"({"others":false})",
      R"({"presets":{}})",
      R"({"presets":[5]})",
      R"({"presets":[{"id":"a"}]})",
      R"({"presets":[{"id":"a","name":"A","domains":["x",7]}]})",
      R"({"rules":[5]})",
      R"({"rules":[{"preset_id":"a"}]})",
      R"({"rules":[{"preset_id":"a","destination":12}]})",
      R"({"app_destinations":"12"})",
      R"({"app_presets":{}})",
      R"({"app_presets":[{"id":5}]})",
      R"({"app_presets":[{"packages":"c:\\a.exe"}]})",
  };
  for (const char* text : cases) {
    EXPECT_THROW(LocationSplitConfig::fromJson(parsed(text)), SplitConfigFormatException) << text;
  }
}

TEST(TrafficPresetTest, ReadsNamesListsAndCountAndFallsBackToItsName) {
  const TrafficPreset preset = TrafficPreset::fromJson(
      parsed(R"({"id":"custom:1","name":"Work","names":{"de":"Arbeit"},"networks":["192.0.2.0/24"],
                 "domains":["bank.example"],"network_count":null})"));
  EXPECT_EQ(preset.localizedName("de"), "Arbeit");
  EXPECT_EQ(preset.localizedName("fr"), "Work");
  EXPECT_EQ(preset.networks, (std::vector<std::string>{"192.0.2.0/24"}));
  EXPECT_EQ(preset.domains, (std::vector<std::string>{"bank.example"}));
  EXPECT_EQ(preset.networkCount, 0);
  EXPECT_TRUE(preset.isCustom());
  EXPECT_EQ(preset.toJson().dump(),
            compact(R"({"id":"custom:1","name":"Work","networks":["192.0.2.0/24"],"domains":["bank.example"]})"));
}

TEST(TrafficPresetTest, AMissingOrWronglyTypedMemberFailsTheReading) {
  const char* cases[] = {
      R"([1])",
      R"({"name":"x"})",
      R"({"id":5,"name":"x"})",
      R"({"id":"a","name":null})",
      R"({"id":"a","name":"A","names":{"ru":5}})",
      R"({"id":"a","name":"A","names":[]})",
      R"({"id":"a","name":"A","networks":{}})",
      R"({"id":"a","name":"A","networks":["10.0.0.0/8",7]})",
      R"({"id":"a","name":"A","network_count":"3"})",
  };
  for (const char* text : cases) EXPECT_THROW(TrafficPreset::fromJson(parsed(text)), TrafficPresetFormatException) << text;
}

}  // namespace
}  // namespace korvel::app

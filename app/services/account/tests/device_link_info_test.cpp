// How a device link is read and named: the link record from the backend's data, the display
// names of platforms and install channels, and the texts of the backend's refusals.

#include <gtest/gtest.h>

#include "app/models/device_link_info.h"
#include "app/services/account/device_labels.h"
#include "app/services/account/device_link_calls.h"
#include "app/services/api/my_api.h"

namespace korvel::app {
namespace {

using json::Json;

TEST(DeviceLinkInfoTest, EveryValueIsTakenAsTextAndOptionsAreCleaned) {
  const DeviceLinkInfo info = DeviceLinkInfo::fromJson(Json{{"platform", "windows"},
                                                            {"app_version", 140},
                                                            {"city", "  Berlin "},
                                                            {"country", " "},
                                                            {"status", "pending"},
                                                            {"created_at", "2026-03-05T09:07:00+01:00"},
                                                            {"kind", "LOGIN"},
                                                            {"match_options", Json::array({" 12 ", nullptr, "", 47})},
                                                            {"match_required", "true"}});
  EXPECT_EQ(info.appVersion, "140");
  EXPECT_EQ(info.place(), "Berlin");
  EXPECT_TRUE(info.isPending());
  ASSERT_TRUE(info.createdAt);
  EXPECT_EQ(info.kind, "device") << "only \"login\" is a login";
  EXPECT_EQ(info.matchOptions, (std::vector<std::string>{"12", "47"}));
  EXPECT_FALSE(info.matchRequired) << "only the JSON true";
  EXPECT_FALSE(DeviceLinkInfo::fromJson(Json{{"created_at", "yesterday"}}).createdAt);
  EXPECT_EQ(DeviceLinkInfo::fromJson(Json{{"match_options", "12"}}).matchOptions.size(), 0u);
}

struct MatchCase {
  const char* kind;
  bool required;
  Json options;
  bool needsMatch;
};

TEST(DeviceLinkInfoTest, ANumberIsNeededOnlyForALoginWithMoreThanOneOption) {
  for (const MatchCase& c : {MatchCase{"login", true, Json::array({"1", "2"}), true},
                             MatchCase{"login", true, Json::array({"1"}), false},
                             MatchCase{"login", false, Json::array({"1", "2"}), false},
                             MatchCase{"device", true, Json::array({"1", "2"}), false}}) {
    const DeviceLinkInfo info =
        DeviceLinkInfo::fromJson(Json{{"kind", c.kind}, {"match_required", c.required}, {"match_options", c.options}});
    EXPECT_EQ(info.needsMatch(), c.needsMatch) << c.kind << " " << c.options.dump();
  }
}

TEST(DeviceLabelsTest, KnownValuesHaveTheirNamesAndOthersStay) {
  EXPECT_EQ(platformLabel("WINDOWS"), "Windows");
  EXPECT_EQ(platformLabel("androidtv"), "Android TV");
  EXPECT_EQ(platformLabel("Haiku"), "Haiku");
  EXPECT_EQ(installLabel("SETUP"), "Installer");
  EXPECT_EQ(installLabel("play"), "Google Play");
  EXPECT_EQ(installLabel("sideload"), "sideload");
}

struct RefusalCase {
  int status;
  Json body;
  std::optional<std::string> key;
};

TEST(DeviceLinkStatusMessageTest, TheErrorCodeWinsOverTheStatus) {
  MyAPI::hooks().translate = [](std::string_view k) { return std::string(k); };
  for (const RefusalCase& c : {
           RefusalCase{400, Json{{"error_code", "same_device"}}, "login_approval_error_same_device"},
           RefusalCase{409, Json{{"error", "match_required"}}, "login_approval_error_match_required"},
           RefusalCase{400, Json{{"error", Json{{"code", "match_mismatch"}}}}, "login_approval_match_denied_title"},
           RefusalCase{400, Json::object(), "device_link_error_bad_code"},
           RefusalCase{401, Json::object(), "device_link_error_unauthorized"},
           RefusalCase{404, Json::object(), "device_link_error_not_found"},
           RefusalCase{409, Json::object(), "device_link_error_used"},
           RefusalCase{422, Json::object(), "device_link_error_bad_code"},
           RefusalCase{503, Json::object(), "device_link_error_generic"},
           RefusalCase{302, Json::object(), std::nullopt},
       }) {
    EXPECT_EQ(deviceLinkStatusMessage(c.status, c.body), c.key) << c.status << " " << c.body.dump();
  }
  MyAPI::reset();
}

}  // namespace
}  // namespace korvel::app

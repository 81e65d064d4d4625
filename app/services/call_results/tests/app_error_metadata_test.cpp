/*
 * Checks how the code and the place of an app_error event are brought down to known values before
 * it is recorded. Each case gives the raw parameters and the two fields expected, and forEvent()
 * may alter nothing else. A last test shows that other events keep even unknown values.
 */
#include "app/services/call_results/app_error_metadata.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::app {
namespace {

// `code` and `where` are the expected output; the input may lack either or hold something else
// there.
struct MetadataCase {
  const char* name;
  json::Json parameters;
  std::string code;
  std::string where;
};

class ForEventTest : public ::testing::TestWithParam<MetadataCase> {};

TEST_P(ForEventTest, SetsCodeAndWhere) {
  const json::Json out = AppErrorMetadata::forEvent("app_error", GetParam().parameters);
  EXPECT_EQ(out["code"], GetParam().code);
  EXPECT_EQ(out["where"], GetParam().where);
  // Every other parameter is kept.
  for (const auto& [key, value] : GetParam().parameters.items()) {
    if (key != "code" && key != "where") {
      EXPECT_EQ(out[key], value) << key;
    }
  }
}

// A handled failure gets a fixed place and takes its code from error_code unless `code` is given.
// Codes are matched, not copied: http_503 passes, while http_600 lies outside the status range and
// becomes "unknown", as do free text and the number 503. For other sources the place is held to
// known values too, so a file path ends as "unknown".
INSTANTIATE_TEST_SUITE_P(
    Cases, ForEventTest,
    ::testing::Values(
        MetadataCase{"HandledHttpCode", {{"source", "handled_failure"}, {"error_code", "http_503"}}, "http_503",
                     "data_or_failure"},
        MetadataCase{"HandledStatusOutOfRange", {{"source", "handled_failure"}, {"error_code", "http_600"}},
                     "unknown", "data_or_failure"},
        MetadataCase{"HandledAllowedCode", {{"source", "handled_failure"}, {"error_code", "account_superseded"}},
                     "account_superseded", "data_or_failure"},
        MetadataCase{"HandledFreeText", {{"source", "handled_failure"}, {"error_code", "user@example.org"}},
                     "unknown", "data_or_failure"},
        MetadataCase{"HandledWithoutCode", {{"source", "handled_failure"}}, "unknown", "data_or_failure"},
        MetadataCase{"GivenCodeWins", {{"source", "handled_failure"}, {"code", "net_timedOut"}, {"error_code", "http_500"}},
                     "net_timedOut", "data_or_failure"},
        MetadataCase{"StoreConsume", {{"source", "store_consume_after_delivery"}, {"play_consume_pending", "play_consume_pending"}},
                     "play_consume_pending", "my_purch"},
        MetadataCase{"BlockedRuleKnownState", {{"source", "blocked_rule"}, {"state", "cleanup_failed"}},
                     "cleanup_failed", "blocked_os_notice"},
        MetadataCase{"BlockedRuleOtherState", {{"source", "blocked_rule"}, {"state", "fine"}}, "unknown",
                     "blocked_os_notice"},
        MetadataCase{"OtherSourceAllowedWhere", {{"source", "notifier"}, {"where", "LocalNotifier.init"}, {"code", "notification_initialization_failed"}},
                     "notification_initialization_failed", "LocalNotifier.init"},
        MetadataCase{"ToolkitReport", {{"source", "toolkit"}, {"where", AppErrorMetadata::kToolkitErrorWhere}, {"code", AppErrorMetadata::kToolkitErrorCode}},
                     AppErrorMetadata::kToolkitErrorCode, AppErrorMetadata::kToolkitErrorWhere},
        MetadataCase{"OtherSourceUnknownWhere", {{"source", "x"}, {"where", "C:\\Users\\ann"}}, "unknown", "unknown"},
        MetadataCase{"NonTextCode", {{"source", "x"}, {"code", 503}}, "unknown", "unknown"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppErrorMetadata, OtherEventsPassUnchanged) {
  // Both values would become "unknown" in an app_error, so equality shows that the event name
  // decides.
  const json::Json parameters = {{"code", "anything"}, {"where", "anywhere"}};
  EXPECT_EQ(AppErrorMetadata::forEvent("setting_changed", parameters), parameters);
}

}  // namespace
}  // namespace korvel::app

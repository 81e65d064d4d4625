/*
 * Checks notificationLaunchFromText, which turns a JSON object into a NotificationResponse or
 * gives nullopt.
 */
#include "platform/plugins/local_notifications/launch_details.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::plugins {
namespace {

TEST(NotificationLaunchTest, ReadsTheResponseAndRefusesAnythingMalformed) {
  EXPECT_EQ(notificationLaunchFromText(R"({"id":41001,"action":"service_renewal:7","payload":"p","type":"action"})"),
            (NotificationResponse{41001, "service_renewal:7", "p", NotificationResponseType::selectedAction}));
  // payload is enough by itself: id and action stay nullopt, and a missing type reads as
  // selectedNotification.
  EXPECT_EQ(notificationLaunchFromText(R"({"payload":"home"})"),
            (NotificationResponse{std::nullopt, std::nullopt, "home", NotificationResponseType::selectedNotification}));
  // {"id":1} is refused for its missing payload, and 4294967296 is 2^32, past a 32-bit id. The
  // last payload alone fills the size limit, so the JSON around it goes over.
  for (const std::string& text : std::vector<std::string>{"", "home", "[]", R"({"id":1})", R"({"payload":5})", R"({"payload":"p","id":"1"})",
                                 R"({"payload":"p","id":4294967296})", R"({"payload":"p","type":"swipe"})",
                                 R"({"payload":"p","payload":"q"})",
                                 R"({"payload":")" + std::string(kMaxNotificationLaunchBytes, 'a') + R"("})"}) {
    SCOPED_TRACE(text.substr(0, 60));
    EXPECT_EQ(notificationLaunchFromText(text), std::nullopt);
  }
}

}  // namespace
}  // namespace korvel::plugins

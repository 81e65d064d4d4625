#pragma once

// The application action a notification names, so that a notification service that outlives
// the program can start it (or reach the running one) with what was pressed: the program's
// "notification" action on its bus name (application_service.h), whose one text parameter
// is the response as launch_details.h writes it.
//
// A notification's action keys name it in the detailed form "app.ACTION::TARGET":
//
//   app.notification::{"id":41001,"action":"service_renewal:7","payload":"...","type":"action"}
//
// The button's key is that form; the body's key stays "default" (the click on the body), and
// the hint "x-korvel-default-action" carries the body's form.

#include <optional>
#include <string>
#include <string_view>

#include "platform/plugins/local_notifications/local_notifications.h"

namespace korvel::plugins {

inline constexpr const char* kApplicationInterface = "org.freedesktop.Application";
inline constexpr std::string_view kNotificationAppAction = "notification";
// The hint naming the application action of a click on the notification's body.
inline constexpr const char* kDefaultAppActionHint = "x-korvel-default-action";

// "app.notification::" + the response's text; none when the text would exceed the launch
// bound.
std::optional<std::string> notificationActionKey(const NotificationResponse& response);

struct DetailedAppAction {
  std::string name;
  std::string target;
  friend bool operator==(const DetailedAppAction&, const DetailedAppAction&) = default;
};

// The action and its text target of "app.NAME::TARGET"; none for any other key.
std::optional<DetailedAppAction> parseDetailedAppAction(std::string_view key);

// The object path of the org.freedesktop.Application object of a bus name: "/" + the name
// with each "." as "/" and each "-" as "_" ("app.korvelvpn" -> "/app/korvelvpn").
std::string applicationObjectPath(std::string_view busName);

}  // namespace korvel::plugins

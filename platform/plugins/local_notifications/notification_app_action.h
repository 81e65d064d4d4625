#pragma once

// The application action a notification names, so that the desktop can start the program (or
// reach the running one) with what was pressed: the program's "notification" action on its
// bus name (application_service.h), whose one text parameter is the response as
// launch_details.h writes it. Where notifications name actions as "app.ACTION" with a target
// (gtk_notifications.h), it is "app.notification" with that text as the target; an action key
// of the freedesktop service names both in the detailed form "app.ACTION::TARGET":
//
//   app.notification::{"id":41001,"action":"service_renewal:7","payload":"...","type":"action"}

#include <optional>
#include <string>
#include <string_view>

#include "platform/plugins/local_notifications/local_notifications.h"

namespace korvel::plugins {

inline constexpr const char* kApplicationInterface = "org.freedesktop.Application";
inline constexpr std::string_view kNotificationAppAction = "notification";
// The action as a notification names it: an action of the application ("app.").
inline constexpr std::string_view kQualifiedNotificationAction = "app.notification";

// "app.notification::" + the response's text; none when the text would exceed the launch
// bound.
std::optional<std::string> notificationActionKey(const NotificationResponse& response);

// The object path of the org.freedesktop.Application object of a bus name: "/" + the name
// with each "." as "/" and each "-" as "_" ("app.korvelvpn" -> "/app/korvelvpn").
std::string applicationObjectPath(std::string_view busName);

}  // namespace korvel::plugins

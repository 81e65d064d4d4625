#pragma once

// The program on the session bus: it owns its bus name ("app.korvelvpn", the desktop entry's
// name, app_links/desktop_entry.h) and serves org.freedesktop.Application there, so that the
// desktop, or a notification service that outlives the program, starts it or reaches the
// running one through the bus.
//
//   std::shared_ptr<ApplicationService> app = ApplicationService::claim(executor, {.startedByBus = true});
//   std::optional<NotificationResponse> launch = co_await app->launchResponse();
//   app->setResponseListener([](const NotificationResponse& r) { tapped(r); });
//
// - ActivateAction("notification", [text], platform data): a pressed notification; the text
//   is the response as launch_details.h reads it (JSON, at most 16 KiB, through the bounded
//   reader). When the bus started this run for it, it is the launch response; otherwise it
//   goes to the response listener (kept, at most kMaxPendingResponses, until one is set).
// - Activate(platform data): the program is asked to come up (the settings' activate, e.g.
//   show its window).
// - Open(uris, platform data): each "korvelvpn:" link (at most kMaxOpenedLinks, each at most
//   kMaxOpenedLinkBytes) goes to the settings' link receiver; other URIs are ignored.
// Anything else (another action, another signature, a parameter that is not one text, a text
// that does not read as a response, a dismissal) is answered with an InvalidArgs error and
// handed to nobody. What comes from the bus is data: it names nothing to run.
//
// When the bus started this run (settings.startedByBus), the launch response is the
// "notification" action of the first call, awaited for at most launchWait from the claim;
// a first call of another kind, or none in time, means no notification started the run.

#include <QtDBus/QDBusConnection>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/plugins/app_links/desktop_entry.h"
#include "platform/plugins/local_notifications/local_notifications.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"

namespace korvel::plugins {

inline constexpr std::size_t kMaxPendingResponses = 16;
inline constexpr std::size_t kMaxOpenedLinks = 16;
inline constexpr std::size_t kMaxOpenedLinkBytes = 8 * 1024;

struct ApplicationServiceSettings {
  // The bus to use; empty: the session bus.
  std::string busAddress;
  std::string busName = std::string(kApplicationBusName);
  // The bus started this run to deliver a call to it.
  bool startedByBus = false;
  time::Duration launchWait = std::chrono::seconds(5);
  // Called for Activate; empty: Activate does nothing but answer.
  std::function<void()> activate;
  // Receives the links of Open; empty: Open hands them to nobody.
  std::function<void(std::string link)> openLink;
};

class ApplicationObject;

class ApplicationService {
 public:
  // Serves the interface under the bus name; null when there is no Qt application or bus, or
  // the name has another owner.
  static std::shared_ptr<ApplicationService> claim(toolkit::async::Executor& executor,
                                                   ApplicationServiceSettings settings = {});

  ApplicationService(toolkit::async::Executor& executor, QDBusConnection bus, ApplicationServiceSettings settings);
  ~ApplicationService();
  ApplicationService(const ApplicationService&) = delete;
  ApplicationService& operator=(const ApplicationService&) = delete;

  // The response the bus started this run with; none when it did not start it for one.
  toolkit::async::Future<std::optional<NotificationResponse>> launchResponse();
  // Responses of "notification" actions that are not the launch; an empty listener keeps them.
  void setResponseListener(LocalNotifications::ResponseListener listener);

 private:
  friend class ApplicationObject;
  // The calls, as the object on the bus took them.
  void activated();
  void opened(const std::vector<std::string>& uris);
  void actionActivated(NotificationResponse response);

  bool serve();
  void settleLaunch(std::optional<NotificationResponse> launch);
  void deliverPending();

  toolkit::async::Executor& _executor;
  QDBusConnection _bus;
  ApplicationServiceSettings _settings;
  std::unique_ptr<ApplicationObject> _object;
  bool _serving = false;
  bool _launchSettled = true;
  std::optional<NotificationResponse> _launch;
  std::vector<toolkit::async::Completer<std::optional<NotificationResponse>>> _launchWaiters;
  toolkit::async::Executor::TimerId _launchTimer = 0;
  LocalNotifications::ResponseListener _listener;
  std::deque<NotificationResponse> _pending;
  bool _deliveryPosted = false;
  std::shared_ptr<int> _alive = std::make_shared<int>(0);  // posted work checks it
};

}  // namespace korvel::plugins

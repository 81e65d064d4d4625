/*
 * Wraps a LocalNotifications so that responses reaching the application service are reported too.
 * Most calls go straight to the inner object. initialize also gives the listener to the service,
 * and launchDetails asks the service when the inner object has no launch response.
 */
#include "platform/plugins/local_notifications/bus_activated_notifications.h"

#include <utility>

namespace korvel::plugins {

namespace {

using toolkit::async::Future;

class BusActivatedNotifications final : public LocalNotifications {
 public:
  BusActivatedNotifications(toolkit::async::Executor& executor, std::shared_ptr<LocalNotifications> inner,
                            std::shared_ptr<ApplicationService> service)
      : _executor(executor), _inner(std::move(inner)), _service(std::move(service)) {}

  Future<bool> initialize(NotificationAppIdentity identity, ResponseListener onResponse) override {
    // The service takes a copy before the listener is moved into the inner object; the other way
    // round it would get a moved-from function. Responses the service has kept are posted to the
    // listener from here on, whatever the inner initialize answers.
    _service->setResponseListener(onResponse);
    return _inner->initialize(std::move(identity), std::move(onResponse));
  }
  Future<void> show(NotificationRequest notification) override { return _inner->show(std::move(notification)); }
  Future<void> scheduleAt(NotificationRequest notification, time::WallTime at) override {
    return _inner->scheduleAt(std::move(notification), at);
  }
  Future<void> cancel(int id) override { return _inner->cancel(id); }
  Future<std::vector<int>> pendingIds() override { return _inner->pendingIds(); }
  Future<std::vector<int>> deliveredIds() override { return _inner->deliveredIds(); }
  bool supported() const override { return _inner->supported(); }

  Future<std::optional<NotificationResponse>> launchDetails() override {
    toolkit::async::Completer<std::optional<NotificationResponse>> done(_executor);
    // The callback holds the service weakly, so an unanswered request does not keep it, and its
    // bus name, alive.
    _inner->launchDetails().onComplete(
        [done, service = std::weak_ptr(_service)](const Future<std::optional<NotificationResponse>>& given) {
          // An error counts as an answer as well: it is passed on and the service is not asked.
          if (given.hasError() || given.value()) {
            done.tryCompleteFrom(given);
            return;
          }
          if (std::shared_ptr<ApplicationService> alive = service.lock()) {
            // This may stay open until the service settles its launch, at the latest when its
            // launch timer fires.
            alive->launchResponse().onComplete(
                [done](const Future<std::optional<NotificationResponse>>& bus) { done.tryCompleteFrom(bus); });
          } else {
            done.tryComplete(std::nullopt);
          }
        });
    return done.future();
  }

 private:
  toolkit::async::Executor& _executor;
  std::shared_ptr<LocalNotifications> _inner;
  std::shared_ptr<ApplicationService> _service;
};

}  // namespace

std::shared_ptr<LocalNotifications> withApplicationService(toolkit::async::Executor& executor,
                                                           std::shared_ptr<LocalNotifications> notifications,
                                                           std::shared_ptr<ApplicationService> service) {
  if (!service) return notifications;
  return std::make_shared<BusActivatedNotifications>(executor, std::move(notifications), std::move(service));
}

}  // namespace korvel::plugins

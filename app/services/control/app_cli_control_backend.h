#pragma once

// AppCliControlBackend: the control commands answered from the app's own services — the
// tunnel controller (MyVPN), the protocol catalogue, the account API and the active
// services cache. It keeps only a short memory of the account's e-mail (300 s after
// "auth.status" fetched it) and, while someone listens, the watch behind the status events
// (the controller's connection revision and a 2 s poll; a status is emitted when its JSON
// differs from the last one emitted).
//
// A connect that does not wait and names its service takes it from the kept list when that
// list knows it, so that it answers at once even while a moving tunnel delays a fresh read.
//
// A free session's service ("free:" and its session id) is kept in no list and names no
// place: the status reads its place from the free tier (cliFreeLocation), once per session
// (a read that found none again after 60 s).
//
// A connect the controller has taken and not yet answered (MyVPN::pendingConnect) is reported
// as "connecting" for its service, and the status events hear of it at once. Failures are
// told in the customer's words (ConnectFailureText); the runner's own texts go to the log.
//
// The account calls it makes are AppCliControlSources, each defaulting to the app's own
// service, so tests hand in their own.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/account_info.h"
#include "app/models/active_service.h"
#include "app/services/api/account_session.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/control/cli_control_backend.h"
#include "app/services/protocols/vpn_protocol_type.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/stream_controller.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::app {

// The calls the backend makes outside the tunnel controller. An unset member takes the
// app's own service (see app_cli_control_backend.cpp).
struct AppCliControlSources {
  std::function<bool()> signedIn;
  // The account's services, fetched anew (the free tier not announced).
  std::function<toolkit::async::Future<DataOrFailure<ActiveServiceList>>()> activeServices;
  std::function<toolkit::async::Future<DataOrFailure<AccountInfo>>()> accountInfo;
  std::function<toolkit::async::Future<DataOrFailure<std::vector<AccountSession>>>()> accountSessions;
  std::function<toolkit::async::Future<DataOrFailure<>>(std::int64_t id)> revokeAccountSession;
  std::function<toolkit::async::Future<DataOrFailure<int>>()> revokeOtherAccountSessions;
  // The services kept from the last list; none when there is none.
  std::function<toolkit::async::Future<std::optional<CachedActiveServices>>()> cachedServices;
  // The Draxo connection mode last recorded for a service.
  std::function<std::optional<std::string>(const std::string& serviceId)> draxoConnectionModeFor;
  std::function<bool()> draxoNativeMissing;
};

// The e-mail "auth.status" fetched, valid for 300 s after the fetch.
class AccountEmailMemo {
 public:
  static constexpr time::Duration kLifetime = std::chrono::seconds(300);

  void remember(std::string email, time::MonoTime at) {
    _email = std::move(email);
    _fetchedAt = at;
  }
  std::optional<std::string> value(time::MonoTime now) const {
    if (!_email || !_fetchedAt || now - *_fetchedAt >= kLifetime) return std::nullopt;
    return _email;
  }

 private:
  std::optional<std::string> _email;
  std::optional<time::MonoTime> _fetchedAt;
};

class AppCliControlBackend final : public CliControlBackend, public std::enable_shared_from_this<AppCliControlBackend> {
 public:
  static constexpr time::Duration kWatchPeriod = std::chrono::seconds(2);
  // A free session's place that could not be read is read again after this long.
  static constexpr time::Duration kFreePlaceRetry = std::chrono::seconds(60);
  static constexpr const char* kNotSignedIn = "the KorvelVPN app is not signed in; sign in from its window";

  // `executor`: the app's loop (null: the current one).
  explicit AppCliControlBackend(AppCliControlSources sources = {}, toolkit::async::Executor* executor = nullptr);
  ~AppCliControlBackend() override;

  toolkit::async::Future<CliStatus> status() override;
  toolkit::async::Future<CliAccount> account() override;
  toolkit::async::Future<std::vector<CliService>> services() override;
  toolkit::async::Future<std::vector<CliProtocolEntry>> protocols() override;
  toolkit::async::Future<CliStatus> connect(CliConnectRequest request) override;
  toolkit::async::Future<void> disconnect() override;
  toolkit::async::Future<CliStatus> reconnect() override;
  toolkit::async::Future<std::vector<CliDevice>> devices() override;
  toolkit::async::Future<void> revokeDevice(std::int64_t id) override;
  toolkit::async::Future<std::int64_t> revokeOtherDevices() override;
  toolkit::async::Stream<CliStatus> statusChanges() override;

  // Whether the status watch runs (someone listens to statusChanges).
  bool watching() const { return _watchTimer.isActive(); }

  // The location label trimmed, else "service " and the id.
  static std::string _serviceName(const ActiveService& service);
  // "id name" of each service, joined by ", ".
  static std::string _hints(const ActiveServiceList& services);
  // The asked service (id exactly, else a unique part of the name or location, ignoring
  // case); nothing asked: the active service, else the first. Throws CliError.
  static ActiveServicePtr _pickService(const ActiveServiceList& services, const std::optional<std::string>& asked);
  // None when nothing was asked; throws CliError for a name the catalogue does not know or
  // a kind that has no engine here.
  static std::optional<VPNProtocolType> _pickProtocol(const std::optional<std::string>& asked);
  static std::string _connectFailureMessage(const ActiveService& service, std::optional<VPNProtocolType> protocol);

 private:
  using Self = std::shared_ptr<AppCliControlBackend>;

  static toolkit::async::Task<CliStatus> statusTask(Self self);
  static toolkit::async::Task<CliAccount> accountTask(Self self);
  static toolkit::async::Task<std::vector<CliService>> servicesTask(Self self);
  static toolkit::async::Task<CliStatus> connectTask(Self self, CliConnectRequest request);
  static toolkit::async::Task<CliStatus> _answerTakenOver(Self self, ActiveServicePtr service,
                                                          std::optional<VPNProtocolType> protocol);
  static toolkit::async::Task<CliStatus> _connectRawProfile(Self self, std::string profile, bool wait);
  static toolkit::async::Task<> disconnectTask(Self self);
  static toolkit::async::Task<CliStatus> reconnectTask(Self self);
  static toolkit::async::Task<std::vector<CliDevice>> devicesTask(Self self);
  static toolkit::async::Task<> revokeDeviceTask(Self self, std::int64_t id);
  static toolkit::async::Task<std::int64_t> revokeOthersTask(Self self);
  static toolkit::async::Task<> _emitIfChanged(std::weak_ptr<AppCliControlBackend> weak);
  static toolkit::async::Task<ActiveServicePtr> _cachedService(Self self, std::string id);
  static toolkit::async::Task<ActiveServicePtr> _keptService(Self self, std::string asked);
  static toolkit::async::Task<std::optional<std::string>> _freeLocation(Self self, std::string id);

  void _requireSignedIn() const;
  toolkit::async::Future<ActiveServiceList> _requireServices();
  static toolkit::async::Task<ActiveServiceList> requireServicesTask(Self self);
  std::optional<std::string> email() const;
  void _watch();
  void _unwatch();

  AppCliControlSources _sources;
  toolkit::async::Executor& _executor;
  AccountEmailMemo _emailMemo;
  std::optional<toolkit::async::StreamController<CliStatus>> _statusChanges;
  // Handles, not ids: a test's controller may go before the backend does.
  toolkit::async::ListenerHandle _revisionListener;
  toolkit::async::ListenerHandle _activityListener;
  toolkit::async::Timer _watchTimer;
  std::optional<std::string> _lastEmitted;
  // The last connect answered without waiting, until the controller shows it or it ends.
  struct LaunchedConnect {
    std::string serviceId;
    std::optional<VPNProtocolType> protocol;
    toolkit::async::Future<bool> answer;
  };
  std::optional<LaunchedConnect> _launched;
  // The newest stop of this controller, with the revision it took: a stop it took over
  // answers with its outcome.
  struct NewestStop {
    int intent = 0;
    toolkit::async::Future<bool> down;
  };
  std::optional<NewestStop> _newestStop;
  // The services of the last fresh read, with the account revision it was read under: the
  // kept list of a connect that does not wait, beside the app's own (which only the home
  // screen's reads fill).
  struct ReadServices {
    int accountRevision = 0;
    ActiveServiceList services;
  };
  std::optional<ReadServices> _lastRead;
  // The place of the free session last read (cliFreeLocation), by its service id.
  struct FreePlace {
    std::string serviceId;
    std::optional<std::string> location;
    time::MonoTime readAt;
  };
  std::optional<FreePlace> _freePlace;
};

}  // namespace korvel::app

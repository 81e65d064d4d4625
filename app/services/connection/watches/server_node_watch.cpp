#include "app/services/connection/watches/server_node_watch.h"

#include <exception>
#include <utility>

#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/my_vpn_support.h"
#include "app/services/draxo/endpoints/draxo_endpoints.h"
#include "app/services/preferences/preferences.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {

namespace async = toolkit::async;
using async::Future;
using async::Task;

namespace {

constexpr const char* kTag = "VPN";

// The app is known to be out of the foreground: its UI's lifecycle state is not resumed.
// Without a UI the state is unknown, which counts as the foreground.
bool knownInBackground() {
  const toolkit::ui::WidgetsBinding* binding = toolkit::ui::WidgetsBinding::current();
  return binding != nullptr && binding->lifecycleState() != toolkit::ui::AppLifecycleState::resumed;
}

bool youngerThan(const std::optional<time::MonoTime>& at, time::Duration span) {
  return at && my_vpn::monoNow() - *at < span;
}

bool isText(const json::Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string();
}

Task<std::optional<ServerNodeWatch::Record>> readRecordTask(std::string owner) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const std::optional<std::string> text = prefs->getString(ServerNodeWatch::kRecordKey);
    if (!text) co_return std::nullopt;
    const std::optional<json::Json> value = json::readBounded(*text, ServerNodeWatch::kMaxRecordBytes);
    if (!value || !value->is_object() || !isText(*value, "service") || !isText(*value, "node")) co_return std::nullopt;
    std::string savedOwner;
    if (const auto it = value->find("owner"); it != value->end()) {
      if (!it->is_string()) co_return std::nullopt;
      savedOwner = it->get<std::string>();
    }
    if (savedOwner != owner) co_return std::nullopt;
    co_return ServerNodeWatch::Record{value->at("service").get<std::string>(), value->at("node").get<std::string>(),
                                      savedOwner};
  } catch (...) {
    co_return std::nullopt;
  }
}

Task<> saveRecordTask(ServerNodeWatch::Record record) {
  try {
    const json::Json value = {{"service", record.service}, {"node", record.node}, {"owner", record.owner}};
    const json::Result<std::string> text = json::writeCompact(value, json::Utf8Policy::ReplaceInvalid);
    if (!text) co_return;
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_await prefs->setString(ServerNodeWatch::kRecordKey, *text);
  } catch (...) {
    log::debug(kTag, "server node watch: record not saved: " + async::describe(std::current_exception()));
  }
}

Task<> removeRecordTask() {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_await prefs->remove(ServerNodeWatch::kRecordKey);
  } catch (...) {
    log::debug(kTag, "server node watch: record not removed: " + async::describe(std::current_exception()));
  }
}

bool usableNode(const DraxoNodeRevision& answer) {
  return answer.status == 200 && answer.node && !answer.node->empty();
}

}  // namespace

// The watch's coroutines; each holds the watch for as long as it runs.
struct ServerNodeWatchSteps {
  using Self = std::shared_ptr<ServerNodeWatch>;

  static std::string owner(const Self& self) {
    return self->_functions.tokenOwner ? self->_functions.tokenOwner() : std::string();
  }

  static Task<> save(Self self, std::string serviceId, std::string node) {
    Task<> saving = saveRecordTask({std::move(serviceId), std::move(node), owner(self)});
    co_await saving;
  }

  static Task<> noteConnected(Self self, std::string serviceId) {
    // The baseline is the node the backend names after this connect.
    Task<> removing = removeRecordTask();
    co_await removing;
    const Future<void> checking = self->check(serviceId, true, true);
    co_await checking;
  }

  static Task<> tick(Self self) {
    std::optional<std::string> serviceId = self->_watched;
    if (!serviceId) {
      const Future<std::optional<ServerNodeWatch::Record>> reading = self->readRecord();
      const std::optional<ServerNodeWatch::Record> record = co_await reading;
      if (record) serviceId = record->service;
    }
    if (!serviceId) co_return;
    if (knownInBackground() && youngerThan(self->_lastCheck, ServerNodeWatch::kBackgroundPeriod)) co_return;
    const Future<bool> probing = MyVPN::_nodeWatchLive(*serviceId);
    bool live = false;
    try {
      live = co_await probing;
    } catch (...) {
      live = false;
    }
    if (!live) co_return;
    const Future<void> checking = self->check(*serviceId, false, true);
    co_await checking;
  }

  static Task<> observe(Self self, std::optional<std::string> given) {
    std::optional<std::string> serviceId = given;
    if (!serviceId) {
      const Future<std::optional<ServerNodeWatch::Record>> reading = self->readRecord();
      const std::optional<ServerNodeWatch::Record> record = co_await reading;
      if (record) serviceId = record->service;
    }
    if (!serviceId) co_return;
    const time::Duration span = given ? ServerNodeWatch::kTickPeriod : ServerNodeWatch::kBackgroundPeriod;
    if (youngerThan(self->_lastCheck, span)) co_return;
    const Future<void> checking = self->check(*serviceId, false, false);
    co_await checking;
  }

  // Steps 4 to 13 of a check, with the watch busy.
  static Task<> checkBusy(Self self, std::string serviceId, bool atConnect) {
    self->_lastCheck = my_vpn::monoNow();
    const Future<DraxoNodeRevision> asking =
        DraxoEndpoints::draxoNodeRevision(serviceId, {.fresh = false, .retry = true});
    const DraxoNodeRevision first = co_await asking;
    if (first.status == 404 || first.status == 400) {
      self->_suppressedUntil[serviceId] = my_vpn::monoNow() + ServerNodeWatch::kSuppressFor;
      MyVPN::trace("server node watch: " + serviceId + " has no node (" + std::to_string(first.status) +
                   "), quiet for 30 min");
      co_return;
    }
    if (!usableNode(first)) co_return;
    const std::string node = *first.node;

    const Future<std::optional<ServerNodeWatch::Record>> reading = self->readRecord();
    const std::optional<ServerNodeWatch::Record> record = co_await reading;
    if (record && record->service == serviceId) {
      if (record->node == node) {
        self->_pendingNode.reset();
        self->_pendingFollows = 0;
        co_return;
      }
    } else {
      // No baseline yet: this node becomes it, unless the tunnel runs on another host.
      std::optional<std::string> runningHost;
      if (atConnect && !self->hostMismatch(serviceId) && self->_functions.cachedProfileHost) {
        const Future<std::optional<std::string>> looking = self->_functions.cachedProfileHost(serviceId);
        runningHost = co_await looking;
        if (runningHost && runningHost->empty()) runningHost.reset();
      }
      if (!runningHost || !first.host || *runningHost == *first.host) {
        Task<> saving = save(self, serviceId, node);
        co_await saving;
        co_return;
      }
      self->_hostMismatches.insert(serviceId);
      MyVPN::trace("server node watch: " + serviceId + " runs on " + *runningHost + ", the backend names " +
                   *first.host);
    }

    if (self->_pendingNode == node && self->_pendingFollows >= ServerNodeWatch::kMaxFollows) co_return;

    // The move is followed only once a fresh lookup confirms it.
    const Future<void> waiting = async::delay(ServerNodeWatch::kConfirmWait);
    co_await waiting;
    const Future<DraxoNodeRevision> confirming =
        DraxoEndpoints::draxoNodeRevision(serviceId, {.fresh = true, .retry = true});
    const DraxoNodeRevision second = co_await confirming;
    if (second.status != 200 || second.node != node) co_return;

    const Future<bool> probing = MyVPN::_nodeWatchLive(serviceId);
    const bool live = co_await probing;
    if (!live) {
      if (self->_functions.invalidateProfile) {
        const Future<void> dropping = self->_functions.invalidateProfile(serviceId);
        co_await dropping;
      }
      Task<> saving = save(self, serviceId, node);
      co_await saving;
      co_return;
    }

    if (self->_pendingNode != node) {
      self->_pendingNode = node;
      self->_pendingFollows = 0;
    }
    if (self->_pendingFollows >= ServerNodeWatch::kMaxFollows) co_return;
    ++self->_pendingFollows;
    const Future<bool> following = MyVPN::followNodeChange(serviceId);
    const bool followed = co_await following;
    if (!followed) co_return;
    Task<> saving = save(self, serviceId, node);
    co_await saving;
    self->_pendingNode.reset();
    self->_pendingFollows = 0;
  }

  static Task<> check(Self self, std::string serviceId, bool atConnect, bool force) {
    if (!ServerNodeWatch::enabled) co_return;
    // Its backend requests would only wait at the hold.
    if (self->_busy || ReconnectHold::holdingAppTraffic()) co_return;
    if (const auto it = self->_suppressedUntil.find(serviceId); it != self->_suppressedUntil.end()) {
      if (my_vpn::monoNow() < it->second) co_return;
      self->_suppressedUntil.erase(it);
    }
    if (!force && youngerThan(self->_lastCheck, ServerNodeWatch::kTickPeriod)) co_return;
    self->_busy = true;
    try {
      Task<> checking = checkBusy(self, serviceId, atConnect);
      co_await checking;
    } catch (...) {
      log::debug(kTag, "server node watch: check of " + serviceId +
                           " ended: " + async::describe(std::current_exception()));
    }
    self->_busy = false;
  }
};

ServerNodeWatch::ServerNodeWatch(Functions functions) : _functions(std::move(functions)) {}

ServerNodeWatch::~ServerNodeWatch() = default;

void ServerNodeWatch::noteConnected(std::string serviceId) {
  if (!enabled) return;
  _watched = serviceId;
  _pendingNode.reset();
  _pendingFollows = 0;
  _tickTimer.cancel();
  const std::weak_ptr<ServerNodeWatch> weak = weak_from_this();
  _tickTimer = async::Timer::periodic(kTickPeriod, [weak] {
    if (const std::shared_ptr<ServerNodeWatch> self = weak.lock()) self->tick().ignore();
  });
  ServerNodeWatchSteps::noteConnected(shared_from_this(), std::move(serviceId)).future().ignore();
}

void ServerNodeWatch::observe(std::optional<std::string> serviceId) {
  if (!enabled) return;
  ServerNodeWatchSteps::observe(shared_from_this(), std::move(serviceId)).future().ignore();
}

Future<void> ServerNodeWatch::tick() {
  if (!enabled) return async::makeReadyFuture();
  return ServerNodeWatchSteps::tick(shared_from_this()).future();
}

Future<void> ServerNodeWatch::check(std::string serviceId, bool atConnect, bool force) {
  if (!enabled) return async::makeReadyFuture();
  return ServerNodeWatchSteps::check(shared_from_this(), std::move(serviceId), atConnect, force).future();
}

Future<std::optional<ServerNodeWatch::Record>> ServerNodeWatch::readRecord() const {
  return readRecordTask(_functions.tokenOwner ? _functions.tokenOwner() : std::string()).future();
}

}  // namespace korvel::app

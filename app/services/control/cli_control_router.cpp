#include "app/services/control/cli_control_router.h"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>
#include <vector>

#include "app/services/api/client_identity.h"
#include "app/services/control/cli_error.h"
#include "app/services/control/wire/cli_response.h"
#include "app/services/draxo/options/draxo_canary.h"
#include "lib/log/log.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

constexpr const char* kLogTag = "cli";

constexpr const char* kRoutesChangeRefused =
    "routes cannot be changed while connected on Windows; the app's native bridge owns the routing table of a live "
    "tunnel";
constexpr const char* kConfigRefused =
    "the app keeps its settings in its own store, not in the CLI's configuration file; change them in the app's "
    "settings screen";

struct Refusal {
  std::string_view method;
  std::string_view message;
};

constexpr std::array<Refusal, 9> kRefusals{{
    {"auth.login",
     "the KorvelVPN app holds its own account session and will not take one over the control channel; sign in from "
     "the app window instead"},
    {"auth.logout",
     "signing out is done in the app's settings, not from the control channel: it must not be possible to sign the "
     "app out from under the person using it"},
    {"profile.show",
     "a profile carries the VPN's private keys; the Windows app does not hand them out over the control channel. Ask "
     "the account directly with `korvelvpn list --json`"},
    {"routes.list",
     "the Windows app installs and removes the tunnel's routes inside its own native bridge and keeps no table the "
     "control channel can read"},
    {"routes.add", kRoutesChangeRefused},
    {"routes.remove", kRoutesChangeRefused},
    {"config.get", kConfigRefused},
    {"config.set", kConfigRefused},
    {"logs",
     "the app keeps no log the control channel can serve, and it never records what comes over this channel -- "
     "requests carry tokens and whole VPN profiles"},
}};

json::Json versionData(const std::string& version) {
  json::Json data = json::Json::object();
  data["protocol"] = 1;
  data["daemon"] = version;
  data["platform"] = "windows";
  data["privileged"] = true;
  return data;
}

json::Json flag(const char* key, bool value) {
  json::Json data = json::Json::object();
  data[key] = value;
  return data;
}

}  // namespace

namespace detail {

void CliConnection::sendReply(const std::string& text) const {
  if (open && send) send(text + "\n");
}

}  // namespace detail

CliControlRouter::CliControlRouter(std::shared_ptr<CliControlBackend> backend, std::function<std::string()> version)
    : _backend(std::move(backend)), _version(std::move(version)), _events(std::make_shared<CliStatusEvents>(_backend)) {
  if (!_version) _version = [] { return ClientIdentity::version(); };
}

void CliControlRouter::open(std::int64_t connection, CliSendLine send) {
  close(connection);
  auto record = std::make_shared<detail::CliConnection>();
  record->id = connection;
  record->send = std::move(send);
  _connections[connection] = std::move(record);
}

void CliControlRouter::close(std::int64_t connection) {
  auto it = _connections.find(connection);
  if (it == _connections.end()) return;
  std::shared_ptr<detail::CliConnection> record = std::move(it->second);
  _connections.erase(it);
  record->open = false;
  _events->unsubscribe(connection);
}

void CliControlRouter::closeAll() {
  std::vector<std::int64_t> ids;
  for (const auto& [id, record] : _connections) ids.push_back(id);
  for (std::int64_t id : ids) close(id);
}

std::size_t CliControlRouter::subscriptionCount(std::int64_t connection) const {
  return _connections.contains(connection) && _events->isSubscribed(connection) ? 1 : 0;
}

void CliControlRouter::sendOverlongLineFailure(std::int64_t connection) {
  auto it = _connections.find(connection);
  if (it != _connections.end()) it->second->sendReply(CliResponse::failure("", "bad_request", kOverlong));
}

async::Future<void> CliControlRouter::handleLine(std::int64_t connection, std::string line) {
  auto it = _connections.find(connection);
  if (it == _connections.end()) return async::makeReadyFuture();
  return handleTask(shared_from_this(), it->second, std::move(line));
}

async::Task<> CliControlRouter::handleTask(std::shared_ptr<CliControlRouter> self,
                                           std::shared_ptr<detail::CliConnection> connection, std::string line) {
  std::optional<CliRequest> request = CliRequest::tryParse(line);
  if (!request) {
    connection->sendReply(CliResponse::failure("", "bad_request", kNotJson));
    co_return;
  }
  const std::string id = request->id();
  const std::string method = request->method();
  std::optional<std::string> reply;
  try {
    std::optional<json::Json> data = co_await _dispatch(self, connection, std::move(*request));
    if (data) reply = CliResponse::success(id, std::move(*data));
  } catch (const CliError& e) {
    reply = CliResponse::failure(id, e.code(), e.text());
  } catch (...) {
    log::debug(kLogTag, method + " failed: " + async::typeNameOf(std::current_exception()));
    reply = CliResponse::failure(id, "internal_error", "the KorvelVPN app could not complete " + method);
  }
  if (reply) connection->sendReply(*reply);
}

async::Task<std::optional<json::Json>> CliControlRouter::_dispatch(std::shared_ptr<CliControlRouter> self,
                                                                   std::shared_ptr<detail::CliConnection> connection,
                                                                   CliRequest request) {
  CliControlBackend& backend = *self->_backend;
  const std::string& method = request.method();
  if (method == "version") co_return versionData(self->_version());
  if (method == "status") {
    CliStatus status = co_await backend.status();
    co_return status.toJson();
  }
  if (method == "auth.status") {
    CliAccount account = co_await backend.account();
    co_return account.toJson();
  }
  if (method == "services.list" || method == "services.refresh") {
    std::vector<CliService> services = co_await backend.services();
    co_return cliRecordsToJson(services);
  }
  if (method == "protocols.list") {
    std::vector<CliProtocolEntry> protocols = co_await backend.protocols();
    co_return cliRecordsToJson(protocols);
  }
  if (method == "connect") {
    CliConnectRequest params = _readConnectParams(request);
    CliStatus status = co_await backend.connect(std::move(params));
    co_return status.toJson();
  }
  if (method == "disconnect") {
    co_await backend.disconnect();
    co_return flag("disconnected", true);
  }
  if (method == "reconnect") {
    CliStatus status = co_await backend.reconnect();
    co_return status.toJson();
  }
  if (method == "devices.list") {
    std::vector<CliDevice> devices = co_await backend.devices();
    co_return cliRecordsToJson(devices);
  }
  if (method == "devices.revoke") {
    const std::optional<std::int64_t> device = request.optionalInt("id");
    if (!device || *device < 1) {
      throw CliError("bad_request", "give the id of the device to sign out (see `korvelvpn devices`)");
    }
    co_await backend.revokeDevice(*device);
    co_return flag("signed_out", true);
  }
  if (method == "devices.revoke-others") {
    const std::int64_t revoked = co_await backend.revokeOtherDevices();
    json::Json data = json::Json::object();
    data["revoked"] = revoked;
    co_return data;
  }
  if (method == "events") co_return co_await _subscribe(self, connection, request.id());
  _refuse(method);
}

async::Task<std::optional<json::Json>> CliControlRouter::_subscribe(std::shared_ptr<CliControlRouter> self,
                                                                    std::shared_ptr<detail::CliConnection> connection,
                                                                    std::string requestId) {
  // A connection that closed meanwhile must not hold the shared listener.
  if (!connection->open) co_return std::nullopt;
  // One subscription per connection: asking again costs nothing and changes nothing.
  if (self->_events->isSubscribed(connection->id)) co_return flag("subscribed", true);
  std::weak_ptr<detail::CliConnection> weak = connection;
  // Made before the co_await: g++ 12 mishandles temporaries inside a co_await expression.
  CliStatusEvents::Send send = [weak](const std::string& line) {
    if (auto target = weak.lock()) target->sendReply(line);
  };
  async::Future<void> first = self->_events->subscribe(connection->id, std::move(requestId), std::move(send));
  co_await first;
  co_return std::nullopt;
}

void CliControlRouter::_refuse(const std::string& method) {
  if (std::optional<std::string> message = refusalMessage(method)) throw CliError("not_supported", *message);
  throw CliError("unknown_method", "the KorvelVPN app does not know the method \"" + method + "\"");
}

std::optional<std::string> CliControlRouter::refusalMessage(std::string_view method) {
  for (const Refusal& refusal : kRefusals) {
    if (refusal.method == method) return std::string(refusal.message);
  }
  return std::nullopt;
}

CliConnectRequest CliControlRouter::_readConnectParams(const CliRequest& request) {
  if (!request.stringList("dns").empty()) {
    throw CliError("not_supported",
                   "dns: the Windows app takes the tunnel DNS from the profile the server issued and sets it on the "
                   "adapter itself; it cannot be overridden per connection");
  }
  if (!request.stringList("routes").empty() || !request.stringList("exclude_routes").empty()) {
    throw CliError("not_supported",
                   "routes: the Windows app installs the tunnel's routes itself; per-connection routes are not wired "
                   "up on this platform");
  }
  if (const std::optional<std::int64_t> mtu = request.optionalInt("mtu"); mtu && *mtu != 0) {
    throw CliError("not_supported", "mtu: the MTU comes from the profile on Windows and is not settable per connection");
  }
  if (request.optionalBool("ipv6")) {
    throw CliError("not_supported",
                   "ipv6: whether a VPN carries IPv6 is a per-VPN server setting on Windows, changed in the app's "
                   "IP-family settings, not per connection");
  }
  if (request.optionalBool("kill_switch")) {
    throw CliError("not_supported",
                   "kill_switch: Connect On Demand is an Apple-only setting in this app; Windows has no fail-closed "
                   "primitive wired up yet");
  }
  CliConnectRequest out;
  out.configText = request.optionalString("config_text");
  if (request.optionalString("config_file") && !out.configText) {
    throw CliError("not_supported", "config_file: send the profile as config_text; this app does not read files a client names");
  }
  if (std::optional<std::string> mode = request.optionalString("draxo_mode")) {
    out.draxoMode = DraxoCanary::modeFromCli(*mode);
    if (!out.draxoMode) {
      throw CliError("bad_request", "unknown DRAXO mode \"" + text::asciiLower(*mode) + "\" (auto, d1, d2)");
    }
  }
  out.service = request.optionalString("service");
  out.protocol = request.optionalString("protocol");
  out.wait = request.optionalBool("wait").value_or(false);
  return out;
}

}  // namespace korvel::app

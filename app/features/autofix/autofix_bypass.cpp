#include "app/features/autofix/autofix_bypass.h"

#include <algorithm>
#include <cstdint>

#include "app/services/api_base/api_endpoint.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/quality/connection_check/connection_check.h"
#include "lib/log/log.h"
#include "lib/text/url.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/channels/channel_exceptions.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {

namespace {

namespace async = toolkit::async;
namespace channels = toolkit::channels;

channels::MethodChannel draxoChannel() {
  channels::BinaryMessenger* messenger = DraxoVPNProtocol::configuration().messenger;
  if (messenger == nullptr) throw channels::MissingChannelHandler(DraxoVPNProtocol::kChannel);
  return channels::MethodChannel(DraxoVPNProtocol::kChannel, *messenger);
}

class BypassProxyReplyError : public async::AppException {
 public:
  BypassProxyReplyError() : AppException("BypassProxyReplyError", "the proxy reply is not an object") {}
};

// The address in an object reply {"port", "user", "secret"}; none when one of them is
// missing or of another kind.
std::optional<std::string> proxyAddressOf(const channels::EncodableMap& reply) {
  const channels::EncodableValue* port = reply.find("port");
  const channels::EncodableValue* user = reply.find("user");
  const channels::EncodableValue* secret = reply.find("secret");
  if (port == nullptr || user == nullptr || secret == nullptr) return std::nullopt;
  std::optional<std::int64_t> number;
  if (const auto* small = port->getIf<std::int32_t>()) number = *small;
  if (const auto* wide = port->getIf<std::int64_t>()) number = *wide;
  const auto* userText = user->getIf<std::string>();
  const auto* secretText = secret->getIf<std::string>();
  if (!number || userText == nullptr || secretText == nullptr) return std::nullopt;
  return *userText + ":" + *secretText + "@127.0.0.1:" + std::to_string(*number);
}

async::Task<std::optional<std::string>> startTask() {
  try {
    channels::EncodableList hosts;
    for (const std::string& host : AutofixBypassProxy::allowedHosts()) hosts.emplace_back(host);
    const channels::MethodChannel channel = draxoChannel();
    const async::Future<channels::MethodOutcome> asked = async::timeout(
        channel.invokeMethod("bypassProxyStart", channels::EncodableMap{{"hosts", channels::EncodableValue(hosts)}}),
        AutofixBypassProxy::kStartBound);
    const channels::MethodOutcome answer = co_await asked;
    const channels::EncodableValue value = answer.valueOrThrow(DraxoVPNProtocol::kChannel, "bypassProxyStart");
    if (value.isNull()) co_return std::nullopt;
    const auto* reply = value.getIf<channels::EncodableMap>();
    if (reply == nullptr) throw BypassProxyReplyError();
    co_return proxyAddressOf(*reply);
  } catch (...) {
    log::debug("autofix", "bypass proxy not started: " + async::typeNameOf(std::current_exception()));
  }
  co_return std::nullopt;
}

async::Task<> stopTask() {
  try {
    const channels::MethodChannel channel = draxoChannel();
    const async::Future<channels::MethodOutcome> asked =
        async::timeout(channel.invokeMethod("bypassProxyStop"), AutofixBypassProxy::kStopBound);
    co_await asked;
  } catch (...) {
    // Nothing to undo: a runner without the proxy has nothing to stop.
  }
}

}  // namespace

async::Future<std::optional<AutofixBypassFacts>> AutofixBypass::probe(time::Duration) {
  log::debug("autofix", "bypass: not available on this platform");
  return async::makeReadyFuture(std::optional<AutofixBypassFacts>());
}

async::Future<std::optional<std::string>> AutofixBypassProxy::start() { return startTask().future(); }

async::Future<void> AutofixBypassProxy::stop() { return stopTask().future(); }

std::vector<std::string> AutofixBypassProxy::allowedHosts() {
  std::vector<std::string> hosts;
  const auto add = [&hosts](std::string host) {
    if (!host.empty() && std::find(hosts.begin(), hosts.end(), host) == hosts.end()) hosts.push_back(std::move(host));
  };
  for (const std::string& host : ApiEndpoint::allKnownHosts()) add(host);
  for (const std::string& url : ConnectionCheck::settings().traceUrls()) {
    if (const std::optional<text::Url> parsed = text::Url::parse(url)) add(std::string(parsed->bareHost()));
  }
  return hosts;
}

}  // namespace korvel::app

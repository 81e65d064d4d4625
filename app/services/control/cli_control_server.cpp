#include "app/services/control/cli_control_server.h"

#include <exception>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "app/services/control/app_cli_control_backend.h"
#include "app/services/control/cli_control_settings.h"
#include "lib/log/log.h"
#include "platform/toolkit/channels/channel_exceptions.h"
#include "platform/toolkit/channels/encodable_value.h"
#include "platform/toolkit/channels/method_outcome.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace channels = toolkit::channels;

namespace {

constexpr const char* kLogTag = "cli";

}  // namespace

CliControlServer& CliControlServer::instance() {
  static CliControlServer* server = new CliControlServer();  // never freed: calls may come at exit
  return *server;
}

async::Future<void> CliControlServer::installAndStartIfEnabled(channels::BinaryMessenger& messenger) {
  CliControlServer& server = instance();
  server.configure(Config{.messenger = &messenger});
  return server.startIfEnabled();
}

void CliControlServer::configure(Config config) {
  _config = std::move(config);
  _channel.reset();
  if (_config.messenger) _channel = std::make_shared<channels::MethodChannel>(kChannel, *_config.messenger);
}

void CliControlServer::installHandler() {
  if (!_channel) return;
  _channel->setMethodCallHandler(
      [this](channels::MethodCall call, channels::MethodResult result) { _onNativeCall(call, std::move(result)); });
}

async::Future<void> CliControlServer::startIfEnabled() { return startIfEnabledTask(this); }
async::Future<bool> CliControlServer::start() { return startTask(this); }
async::Future<void> CliControlServer::stop() { return stopTask(this); }
async::Future<bool> CliControlServer::applySetting(bool enabled) { return applyTask(this, enabled); }
async::Future<bool> CliControlServer::changeSetting(bool enabled) { return changeTask(this, enabled); }

async::Task<> CliControlServer::startIfEnabledTask(CliControlServer* self) {
  const bool enabled = co_await CliControlSettings::isEnabled();
  if (enabled) co_await self->start();
}

async::Task<bool> CliControlServer::startTask(CliControlServer* self) {
  if (self->_started) co_return true;
  if (!self->_channel) co_return false;
  if (!self->_backend) {
    self->_backend = self->_config.makeBackend ? self->_config.makeBackend() : std::make_shared<AppCliControlBackend>();
  }
  if (!self->_router) {
    self->_router = std::make_shared<CliControlRouter>(self->_backend, self->_config.version);
    async::Executor* loop = async::Executor::current();
    if (!loop) throw std::logic_error("CliControlServer::start needs the app's executor");
    std::weak_ptr<CliControlRouter> router = self->_router;
    self->_queue = std::make_unique<CliRequestQueue>(*loop, [router](std::int64_t connection, std::string line) {
      if (auto alive = router.lock()) return alive->handleLine(connection, std::move(line));
      return async::makeReadyFuture();
    });
  }
  self->installHandler();

  const channels::MethodOutcome outcome = co_await self->_channel->invokeMethod("start");
  switch (outcome.kind()) {
    case channels::MethodOutcome::Kind::success: {
      const bool* answer = outcome.value().getIf<bool>();
      self->_started = answer && *answer;
      if (!self->_started) log::debug(kLogTag, "the native pipe server refused to start");
      co_return self->_started;
    }
    case channels::MethodOutcome::Kind::error:
      log::debug(kLogTag, "could not open the control pipe: " + outcome.errorCode());
      co_return false;
    case channels::MethodOutcome::Kind::noHandler:
      co_return false;
    case channels::MethodOutcome::Kind::notImplemented:
      break;
  }
  throw channels::MethodNotImplemented(kChannel, "start");
}

async::Task<> CliControlServer::stopTask(CliControlServer* self) {
  self->_started = false;
  if (self->_router) {
    self->_router->closeAll();
    self->_router.reset();
  }
  self->_queue.reset();  // waiting lines go; their chunks are answered
  self->_assemblers.clear();
  if (!self->_channel) co_return;
  const channels::MethodOutcome outcome = co_await self->_channel->invokeMethod("stop");
  if (outcome.isError()) {
    log::debug(kLogTag, "could not close the control pipe: " + outcome.errorCode());
  } else if (outcome.isNotImplemented()) {
    throw channels::MethodNotImplemented(kChannel, "stop");
  }
}

async::Task<bool> CliControlServer::applyTask(CliControlServer* self, bool enabled) {
  if (enabled) co_return co_await self->start();
  co_await self->stop();
  co_return true;
}

async::Task<bool> CliControlServer::changeTask(CliControlServer* self, bool enabled) {
  const bool applied = co_await self->applySetting(enabled);
  if (!applied) co_return false;
  const bool stored = co_await CliControlSettings::setEnabled(enabled);
  if (!stored) {
    (void)co_await self->applySetting(!enabled);
    co_return false;
  }
  co_return true;
}

void CliControlServer::_onNativeCall(const channels::MethodCall& call, channels::MethodResult result) {
  const channels::EncodableValue* id = call.argumentMap() ? call.argument("connection") : nullptr;
  if (!id || !id->asInteger() || !_router || !_queue) {
    result.success();
    return;
  }
  const std::int64_t connection = *id->asInteger();

  if (call.method == "onOpen") {
    _assemblers.insert_or_assign(connection, CliLineAssembler());
    _queue->open(connection);
    std::weak_ptr<channels::MethodChannel> channel = _channel;
    _router->open(connection, [channel, connection](std::string line) { _send(channel, connection, line); });
  } else if (call.method == "onData") {
    const channels::EncodableValue* bytes = call.argument("bytes");
    const channels::Bytes* data = bytes ? bytes->getIf<channels::Bytes>() : nullptr;
    auto assembler = _assemblers.find(connection);
    if (data && assembler != _assemblers.end()) {
      CliFrames frames = assembler->second.add(
          std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
      for (std::size_t i = 0; i < frames.dropped; ++i) _router->sendOverlongLineFailure(connection);
      // Answered once the client has room for more: the runner reads it on only then.
      _queue->add(connection, std::move(frames.lines), [result] { result.success(); });
      return;
    }
  } else if (call.method == "onClose") {
    _assemblers.erase(connection);
    _queue->close(connection);
    _router->close(connection);
  }
  result.success();
}

void CliControlServer::_send(const std::weak_ptr<channels::MethodChannel>& weak, std::int64_t connection,
                             const std::string& line) {
  const std::shared_ptr<channels::MethodChannel> channel = weak.lock();
  if (!channel) return;
  try {
    channel->invokeMethodWithoutReply("send", channels::EncodableMap{{"connection", connection}, {"line", line}});
  } catch (...) {
    // A reply that cannot be sent is dropped: the client simply gets none.
  }
}

}  // namespace korvel::app

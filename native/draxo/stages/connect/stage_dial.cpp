#include "native/draxo/stages/connect/stage_dial.h"

namespace korvel::core::stages {
namespace {

void noteSuccess(ConnectStages& stages, std::optional<std::size_t> slot) {
  if (slot) {
    stages.carrierConnected(*slot);
  } else {
    stages.v2Connected();
  }
}

// Coroutines take everything by value: the wrapping lambdas only forward to them.
asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dialAndNote(
    std::shared_ptr<ConnectStages> stages, DialFunc dial, std::optional<std::size_t> slot, runtime::CancelToken token,
    std::string network, std::string address) {
  auto conn = co_await dial(std::move(token), std::move(network), std::move(address));
  if (conn) noteSuccess(*stages, slot);
  co_return conn;
}

DialFunc wrapped(std::shared_ptr<ConnectStages> stages, DialFunc dial, std::optional<std::size_t> slot) {
  if (!stages || !dial) return dial;
  return [stages = std::move(stages), dial = std::move(dial), slot](runtime::CancelToken token, std::string network,
                                                                    std::string address) {
    return dialAndNote(stages, dial, slot, std::move(token), std::move(network), std::move(address));
  };
}

}  // namespace

DialFunc wrapDial(std::shared_ptr<ConnectStages> stages, DialFunc dial, std::size_t slot) {
  return wrapped(std::move(stages), std::move(dial), slot);
}

DialFunc wrapV2Dial(std::shared_ptr<ConnectStages> stages, DialFunc dial) {
  return wrapped(std::move(stages), std::move(dial), std::nullopt);
}

asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> StageDialer::dial(runtime::CancelToken token,
                                                                                   std::string network,
                                                                                   std::string address) {
  auto conn = co_await _inner->dial(std::move(token), std::move(network), std::move(address));
  if (conn && _stages) noteSuccess(*_stages, _slot);
  co_return conn;
}

}  // namespace korvel::core::stages

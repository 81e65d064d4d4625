/*
 * Sends one call over a channel made just for it and turns the answer into a future without a
 * value.
 */
#include "app/main/runner_disconnect.h"

#include <memory>

#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {

toolkit::async::Future<void> runnerDisconnect(toolkit::channels::BinaryMessenger& messenger) {
  auto channel = std::make_shared<toolkit::channels::MethodChannel>(kRunnerVpnChannel, messenger);
  // The capture keeps the channel alive until the answer arrives.
  return channel->call("disconnect").then([channel](const toolkit::channels::EncodableValue&) {});
}

}  // namespace korvel::app

#include "app/utils/navigation/shared_apple_environment.h"

#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {

toolkit::async::Task<std::optional<std::string>> SharedAppleEnvironment::read(
    toolkit::channels::BinaryMessenger& messenger) {
  std::optional<std::string> proof;
  try {
    const toolkit::channels::MethodChannel channel(std::string(kChannel), messenger);
    const toolkit::async::Future<toolkit::channels::EncodableValue> reply =
        toolkit::async::timeout(channel.call(std::string(kMethod)), kWaitLimit, messenger.executor());
    const toolkit::channels::EncodableValue value = co_await reply;
    if (const auto* text = value.getIf<std::string>()) proof = *text;
  } catch (...) {
    proof.reset();
  }
  co_return proof;
}

}  // namespace korvel::app

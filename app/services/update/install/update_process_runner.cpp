/*
 * Passes an installer's path and switches to the runner over a method channel and reduces the
 * reply to an integer code. Of the launch, only the path in its environment is used; the
 * executable and arguments are not.
 */
#include "app/services/update/install/update_process_runner.h"

#include <stdexcept>

#include "platform/toolkit/async/task.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {

namespace channels = toolkit::channels;

namespace {

toolkit::async::Task<int> launchThroughRunner(channels::BinaryMessenger* messenger, std::string path) {
  const channels::MethodChannel channel(ChannelUpdateProcessRunner::kChannel, *messenger);
  channels::EncodableMap arguments;
  arguments.set(std::string("path"), path);
  arguments.set(std::string("args"), installerSwitches());
  const toolkit::async::Future<channels::EncodableValue> answered = channel.call("launchInstaller", std::move(arguments));
  const channels::EncodableValue reply = co_await answered;
  // The integer may arrive in either width, so both are accepted; a reply of another type falls
  // through to 31.
  if (const auto* code = reply.getIf<std::int32_t>()) co_return static_cast<int>(*code);
  if (const auto* wide = reply.getIf<std::int64_t>()) co_return static_cast<int>(*wide);
  co_return 31;
}

}  // namespace

toolkit::async::Future<int> ChannelUpdateProcessRunner::run(const UpdateLaunch& launch) {
  auto setup = launch.environment.find(kUpdateSetupVariable);
  if (setup == launch.environment.end() || setup->second.empty()) return toolkit::async::makeReadyFuture(2);
  // Thrown straight from the call, not through the future, because this function is not a
  // coroutine.
  if (_messenger == nullptr) throw std::logic_error("the updater has no runner messenger");
  return launchThroughRunner(_messenger, setup->second).future();
}

}  // namespace korvel::app

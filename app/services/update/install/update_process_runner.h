#pragma once

// UpdateProcessRunner: starts an installer launch and answers its code (0: started; else a
// Windows error code). ChannelUpdateProcessRunner, the one the updater uses, hands a launch
// that names its installer in "KORVEL_UPDATE_SETUP" to the runner's "launchInstaller"
// method on "com.korvelvpn.vpn" (the runner starts it elevated and answers at once); an
// empty answer counts as 31. An error reply of the channel fails the future. A launch
// without the variable has nothing this build can start and answers 2.
//
//   ChannelUpdateProcessRunner runner(messenger);
//   int code = co_await runner.run(windowsLaunch(path));

#include <memory>

#include "app/services/update/install/windows_launch.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/channels/binary_messenger.h"

namespace korvel::app {

class UpdateProcessRunner {
 public:
  virtual ~UpdateProcessRunner() = default;
  virtual toolkit::async::Future<int> run(const UpdateLaunch& launch) = 0;
};

class ChannelUpdateProcessRunner final : public UpdateProcessRunner {
 public:
  static constexpr const char* kChannel = "com.korvelvpn.vpn";
  explicit ChannelUpdateProcessRunner(toolkit::channels::BinaryMessenger* messenger) : _messenger(messenger) {}
  toolkit::async::Future<int> run(const UpdateLaunch& launch) override;

 private:
  toolkit::channels::BinaryMessenger* _messenger;
};

}  // namespace korvel::app

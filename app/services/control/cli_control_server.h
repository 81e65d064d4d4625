#pragma once

// CliControlServer: the app's end of the control channel "com.korvelvpn.cli". The runner
// serves the local control socket and moves bytes; this side asks it to "start" and
// "stop", reads each client's "onOpen" / "onData" / "onClose", assembles lines, hands them
// to the router and writes replies back with "send".
//
//   CliControlServer::installAndStartIfEnabled(context.messenger()).ignore();   // the app's start
//   bool on = co_await CliControlServer::instance().applySetting(true);  // the settings page
//
// The backend is made once, at the first start, and kept; the router is made anew at each
// start after a stop, so a stop ends every client's subscriptions. Complete lines wait in a
// CliRequestQueue, which serves the clients in turns; each "onData" is answered once its
// bytes are taken (at once unless that client has a backlog of waiting lines), and the
// runner holds a client's further bytes back until then. A client that closes takes its
// waiting lines with it. Runs on the app's event loop; the object must outlive the
// channel's calls (the process instance never goes).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/services/control/cli_control_backend.h"
#include "app/services/control/cli_control_router.h"
#include "app/services/control/wire/cli_line_assembler.h"
#include "app/services/control/cli_request_queue.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/toolkit/channels/method_call.h"
#include "platform/toolkit/channels/method_channel.h"
#include "platform/toolkit/channels/method_result.h"

namespace korvel::app {

class CliControlServer {
 public:
  static constexpr const char* kChannel = "com.korvelvpn.cli";

  struct Config {
    toolkit::channels::BinaryMessenger* messenger = nullptr;
    // Makes the command backend at the first start; empty: an AppCliControlBackend.
    std::function<std::shared_ptr<CliControlBackend>()> makeBackend;
    // The version text "version" answers; empty: the client identity's.
    std::function<std::string()> version;
  };

  static CliControlServer& instance();
  // Configures the process instance with the messenger and starts it when the setting is
  // on. The one call the app's start makes (it need not wait; the result never fails on a
  // refusal, which is logged).
  static toolkit::async::Future<void> installAndStartIfEnabled(toolkit::channels::BinaryMessenger& messenger);

  CliControlServer() = default;
  explicit CliControlServer(Config config) { configure(std::move(config)); }
  CliControlServer(const CliControlServer&) = delete;
  CliControlServer& operator=(const CliControlServer&) = delete;

  void configure(Config config);

  // start when CliControlSettings says the channel is on.
  toolkit::async::Future<void> startIfEnabled();
  // True when the runner serves the control socket (at once when already started).
  toolkit::async::Future<bool> start();
  // Ends every client's subscriptions and asks the runner to close the socket.
  toolkit::async::Future<void> stop();
  // start for true; stop and true for false.
  toolkit::async::Future<bool> applySetting(bool enabled);
  // The settings switch flipped to `enabled`: applies it first and stores it only when
  // applying succeeded; when storing fails, the previous value is applied again. True when
  // the change was applied and stored.
  toolkit::async::Future<bool> changeSetting(bool enabled);

  bool started() const { return _started; }
  const std::shared_ptr<CliControlRouter>& router() const { return _router; }

 private:
  static toolkit::async::Task<> startIfEnabledTask(CliControlServer* self);
  static toolkit::async::Task<bool> startTask(CliControlServer* self);
  static toolkit::async::Task<> stopTask(CliControlServer* self);
  static toolkit::async::Task<bool> applyTask(CliControlServer* self, bool enabled);
  static toolkit::async::Task<bool> changeTask(CliControlServer* self, bool enabled);
  // Answers the runner's call; for "onData", once its bytes are taken.
  void _onNativeCall(const toolkit::channels::MethodCall& call, toolkit::channels::MethodResult result);
  // Without waiting; a failed send is dropped. The channel is held weakly, so a reply that
  // finishes after the server went is dropped too.
  static void _send(const std::weak_ptr<toolkit::channels::MethodChannel>& channel, std::int64_t connection,
                    const std::string& line);
  void installHandler();

  Config _config;
  std::shared_ptr<toolkit::channels::MethodChannel> _channel;
  std::shared_ptr<CliControlBackend> _backend;
  std::shared_ptr<CliControlRouter> _router;
  std::unique_ptr<CliRequestQueue> _queue;
  std::map<std::int64_t, CliLineAssembler> _assemblers;
  bool _started = false;
};

}  // namespace korvel::app

#pragma once

// CliPipeServer: the local control pipe "\\.\pipe\KorvelVPN" (on Linux the control socket),
// through which command-line clients on this machine drive the app with JSON lines.
//
// The server moves bytes and nothing more. A reader thread per client hands every chunk it
// reads (at most 16384 bytes) to the app as "onData"; "onOpen" comes before a client's first
// chunk and "onClose" after its reader ended. The app answers with "send" (a connection id
// and a line), which a writer thread per client writes byte for byte. All calls into the app
// run on the UI thread: the pipe threads queue events and post to a hidden message window
// ("KorvelVPNCliPipeServer"), whose turn on the UI thread drains the queue.
//
//   CliPipeServer server(pipes, uiThread);
//   server.RegisterChannel(engine.messenger());   // "com.korvelvpn.cli": start, stop, send
//   ...                                           // the app sends "start" when enabled
//   server.Shutdown();                            // first step of the window's destruction
//
// Bounds: a client keeps at most maxPendingOutgoingBytes of lines waiting to be written; a
// client that stops reading is dropped (disconnected, "onClose") when a line would go past
// it, and its data not yet handed to the app goes with it. The app answers each "onData"
// once it has taken the bytes; a client's reader stops reading (and so holds the client
// back) while maxUnansweredBytesPerClient of its bytes are unanswered. At most
// maxConnections clients are served at once; later ones wait to be accepted.
//
// The pipe is served from "start" to "stop" without a gap: the next instance is made before
// a connected one is handed to its client, so the name never goes unserved. A failed
// accept, or a next instance that cannot be made, is logged once, waited out (acceptBackoff,
// doubling up to acceptBackoffMax) and tried again; the client it concerned is refused.
//
// Stop waits at most stopWait for the pipe threads. A thread still running after that
// only touches state it shares with the server by shared ownership, and finds it closed:
// it reaches neither the app nor the UI thread afterwards.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/toolkit/channels/method_call.h"
#include "platform/toolkit/channels/method_channel.h"
#include "platform/toolkit/channels/method_result.h"
#include "platform/win/pipe/pipe_port.h"

namespace korvel::runner {

struct CliPipeServerLimits {
  std::chrono::milliseconds stopWait{3000};
  std::size_t maxPendingOutgoingBytes = std::size_t{1} << 20;
  std::size_t maxUnansweredBytesPerClient = std::size_t{256} << 10;
  // The pipe's instance limit (PIPE_UNLIMITED_INSTANCES).
  std::size_t maxConnections = 255;
  std::chrono::milliseconds acceptBackoff{50};
  std::chrono::milliseconds acceptBackoffMax{2000};
};

class CliPipeServer {
 public:
  static constexpr std::string_view kChannelName = "com.korvelvpn.cli";
  static constexpr std::string_view kPipeName = R"(\\.\pipe\KorvelVPN)";
  static constexpr std::string_view kWindowClassName = "KorvelVPNCliPipeServer";
  static constexpr std::size_t kReadChunkBytes = 16384;
  static constexpr std::size_t kPipeBufferBytes = 65536;

  CliPipeServer(platform::win::PipePort& pipes, toolkit::async::Executor& uiThread,
                CliPipeServerLimits limits = {});
  // Shutdown when it has not run.
  ~CliPipeServer();
  CliPipeServer(const CliPipeServer&) = delete;
  CliPipeServer& operator=(const CliPipeServer&) = delete;

  // Creates the channel "com.korvelvpn.cli" on the messenger with HandleCliMethodCall as its
  // handler.
  void RegisterChannel(toolkit::channels::BinaryMessenger& messenger);
  // "start", "stop" and "send"; anything else is not implemented. UI thread.
  void HandleCliMethodCall(const toolkit::channels::MethodCall& call, toolkit::channels::MethodResult result);

  // Opens the pipe and starts accepting; true when serving (also when it was already).
  // On false, `failure` says why (the message of "PIPE_UNAVAILABLE").
  bool Start(std::string& failure);
  // Closes the pipe and every client; waits at most stopWait for the pipe threads.
  void Stop();
  // Stop, then the dispatch window and the channel go. Nothing reaches the app afterwards.
  void Shutdown();
  // The work of "send": queues the line for the client, or drops it when there is no such
  // open connection.
  void QueueLine(std::int64_t connection, std::string line);

  bool started() const { return _started; }

  struct Shared;  // what the server shares with its pipe threads (cli_pipe_server.cpp)

 private:
  void DispatchEvents();

  platform::win::PipePort& _pipes;
  toolkit::async::Executor& _uiThread;
  CliPipeServerLimits _limits;
  std::unique_ptr<toolkit::channels::MethodChannel> _channel;
  std::thread _acceptThread;
  bool _started = false;
  std::shared_ptr<Shared> _shared;
};

}  // namespace korvel::runner

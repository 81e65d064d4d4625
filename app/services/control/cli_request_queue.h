#pragma once

// CliRequestQueue: the control clients' request lines from their arrival to their handling,
// served fairly.
//
//   CliRequestQueue queue(executor, [router](std::int64_t id, std::string line) {
//     return router->handleLine(id, std::move(line));
//   });
//   queue.open(7);
//   queue.add(7, std::move(lines), [result] { result.success(); });   // "taken" may wait
//   queue.close(7);   // its waiting lines are dropped
//
// A client's lines are handled in the order they came. The lines of one chunk are handled
// one after another, each waited for; a later chunk's lines may start while an earlier one
// waits, but no more than kMaxInFlight lines of one client are in hand at once. Clients take
// turns: each turn of the event loop starts at most one line per client, round robin, so a
// client with thousands of pipelined requests holds no other client (nor anything else on
// the loop) up for long.
//
// A chunk is taken (its callback runs, and the runner may send that client more) once the
// client's lines that have not started come to at most kMaxWaitingBytes; until then the
// callback waits, and with it the client. Closing a client, or the whole queue, drops its
// waiting lines and runs its waiting callbacks.
//
// Runs on the app's event loop. Work in flight when the queue goes finds it gone and stops.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class CliRequestQueue {
 public:
  using Handler = std::function<toolkit::async::Future<void>(std::int64_t connection, std::string line)>;

  static constexpr std::size_t kMaxInFlight = 8;
  static constexpr std::size_t kMaxWaitingBytes = 64 * 1024;

  CliRequestQueue(toolkit::async::Executor& executor, Handler handler);
  // closeAll.
  ~CliRequestQueue();
  CliRequestQueue(const CliRequestQueue&) = delete;
  CliRequestQueue& operator=(const CliRequestQueue&) = delete;

  // A new client (a client already open under the id is closed first).
  void open(std::int64_t connection);
  void close(std::int64_t connection);
  void closeAll();
  // The lines of one chunk; `taken` runs once the client has room for more (see above). For
  // a client that is not open the lines are dropped and `taken` runs at once.
  void add(std::int64_t connection, std::vector<std::string> lines, std::function<void()> taken);

  struct State;  // cli_request_queue.cpp

 private:
  std::shared_ptr<State> _state;
};

}  // namespace korvel::app

#pragma once

// PipeInstance: one server end of a local byte-mode duplex pipe. It waits for one client,
// then carries that client's bytes both ways until either side ends it.
//
//   auto open = port.createInstance(settings);          // listening, no client yet
//   PipeIo wait = open.instance->waitForClient();       // blocks; ok = a client connected
//   PipeIo got = instance->read(buffer);                // ok with 1..buffer.size() bytes,
//                                                       // ended when the client closed
//   PipeIo put = instance->write(line);                 // ok once every byte is in the pipe
//   instance->cancelIo();                               // any thread: wakes every blocked call
//   instance->disconnect();                             // any thread: drops the client;
//                                                       // a later waitForClient() waits for
//                                                       // the next one (DisconnectNamedPipe)
//   instance->close();                                  // the last user, once nobody waits
//
// One thread may read while another writes and a third cancels. Cancelling is sticky: a
// wait, read or write started after cancelIo() answers `cancelled` at once, so a stop that
// cancels an instance never races with the call about to block on it. After disconnect()
// reads answer `ended` and writes `failed` (disconnected).

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/win/pipe/pipe_error.h"

namespace korvel::platform::win {

struct PipeIo {
  enum class Status {
    ok,
    // The client closed its end (reads), or no client will come (waits).
    ended,
    // cancelIo() was called on the instance.
    cancelled,
    failed,
  };

  Status status = Status::ok;
  // Bytes read (read) or written (write).
  std::size_t bytes = 0;
  // For `failed`.
  PipeError error;

  bool ok() const { return status == Status::ok; }
};

class PipeInstance {
 public:
  // Closes the instance when close() was not called.
  virtual ~PipeInstance() = default;

  // Blocks until a client connects to this instance (ok). A client that connected before the
  // call counts as connected at once. After disconnect() it waits for a new client; only
  // while no other thread uses the instance.
  virtual PipeIo waitForClient() = 0;
  // Blocks until at least one byte arrived and answers up to buffer.size() bytes of it
  // (ok), or until the client closed its end and everything it wrote was read (ended).
  virtual PipeIo read(std::span<std::uint8_t> buffer) = 0;
  // Blocks until every byte is in the pipe (ok): a client that does not read keeps a
  // writer waiting once the pipe's buffer is full.
  virtual PipeIo write(std::span<const std::uint8_t> bytes) = 0;
  // Ends every blocked and every later wait, read and write with `cancelled`.
  virtual void cancelIo() = 0;
  // Disconnects the client: what it has not read is discarded and its end sees the pipe
  // close; blocked calls here end.
  virtual void disconnect() = 0;
  // Releases the instance. Only once no other thread is inside one of its calls.
  virtual void close() = 0;
};

}  // namespace korvel::platform::win

#pragma once

// BodyStream: an answer's body read piece by piece as it arrives, instead of kept whole.
// StreamedResponse: the answer's head (status, headers) with its body as a BodyStream.
//
//   StreamedResponse r = co_await client.stream(url, Options{.receiveTimeout = 5s});
//   if (r.statusCode != 200) ...;                       // no status check is made for a stream
//   while (true) {
//     Future<std::optional<std::string>> f = r.body->next(std::chrono::seconds(5));
//     std::optional<std::string> piece = co_await f;    // none: the body has ended
//     if (!piece) break;
//     count += piece->size();
//   }
//
// next() fails with HttpException when the transfer fails (the kinds of HttpClientAdapter),
// when no piece arrives within its wait (receiveTimeout; the transfer is stopped then), or
// when the client was closed by force. One next() may wait at a time. The stream holds a
// bounded amount of unread body (kBufferBytes): past it the transfer pauses until the
// reader takes more, so a slow reader costs no memory. cancel() ends the transfer (later
// reads fail as cancelled). Used on the executor's thread.

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/http/headers.h"
#include "platform/toolkit/http/request_options.h"

namespace korvel::toolkit::http {

class BodyStream {
 public:
  // Unread body the stream holds before the transfer pauses.
  static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

  BodyStream(async::Executor& executor, RequestOptionsPtr request);
  ~BodyStream();
  BodyStream(const BodyStream&) = delete;
  BodyStream& operator=(const BodyStream&) = delete;

  // --- The reader's side.
  // The next piece of the body; none once it has ended.
  async::Future<std::optional<std::string>> next(Duration wait);
  // Stops the transfer; the reader's pending and later next() fail as cancelled.
  void cancel();
  // Body bytes handed to the reader so far.
  std::size_t bytesRead() const { return _read; }
  bool ended() const { return _ended; }

  // --- The transport's side.
  // Whether the stream takes no more now (the transport pauses until onRoom is called).
  bool full() const { return _buffered >= kBufferBytes; }
  void push(std::string piece);
  void finish();
  void fail(std::exception_ptr error);
  // Called (posted) once the reader has made room after full() answered true.
  void setOnRoom(std::function<void()> fn) { _onRoom = std::move(fn); }
  // Called when the reader stops the transfer (cancel, a wait that ran out).
  void setOnStop(std::function<void(std::exception_ptr)> fn) { _onStop = std::move(fn); }

 private:
  void deliver();
  void stop(std::exception_ptr error);

  async::Executor& _executor;
  RequestOptionsPtr _request;
  std::deque<std::string> _pieces;
  std::size_t _buffered = 0;
  std::size_t _read = 0;
  bool _ended = false;
  bool _wasFull = false;
  std::exception_ptr _error;
  std::optional<async::Completer<std::optional<std::string>>> _waiter;
  async::Executor::TimerId _waitTimer = 0;
  std::function<void()> _onRoom;
  std::function<void(std::exception_ptr)> _onStop;
};

struct StreamedResponse {
  int statusCode = 0;
  std::string statusMessage;
  // Names in lower case, repeated headers kept apart.
  Headers headers;
  // The URL that answered.
  std::string url;
  RequestOptionsPtr request;
  std::shared_ptr<BodyStream> body;
};

}  // namespace korvel::toolkit::http

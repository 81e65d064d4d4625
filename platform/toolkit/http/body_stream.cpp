#include "platform/toolkit/http/body_stream.h"

#include "platform/toolkit/http/http_exception.h"

namespace korvel::toolkit::http {

BodyStream::BodyStream(async::Executor& executor, RequestOptionsPtr request)
    : _executor(executor), _request(std::move(request)) {}

BodyStream::~BodyStream() {
  if (_waitTimer != 0) _executor.cancel(_waitTimer);
}

async::Future<std::optional<std::string>> BodyStream::next(Duration wait) {
  if (_waiter) {
    return async::makeFailedFuture<std::optional<std::string>>(
        std::make_exception_ptr(HttpException(FailureKind::other, _request, "a body read is already waiting")));
  }
  async::Completer<std::optional<std::string>> waiter(_executor);
  async::Future<std::optional<std::string>> result = waiter.future();
  _waiter = waiter;
  deliver();
  if (_waiter && wait > Duration::zero()) {
    _waitTimer = _executor.postAfter(wait, [this, wait] {
      _waitTimer = 0;
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
      TransportError e{FailureCause::none, 0, 0, "no body data for " + std::to_string(ms) + " ms"};
      stop(std::make_exception_ptr(HttpException::transport(FailureKind::receiveTimeout, _request, std::move(e))));
    });
  }
  return result;
}

void BodyStream::cancel() {
  if (_ended || _error) return;
  stop(std::make_exception_ptr(HttpException::cancelled(_request, "body read cancelled")));
}

void BodyStream::push(std::string piece) {
  if (_ended || _error || piece.empty()) return;
  _buffered += piece.size();
  _pieces.push_back(std::move(piece));
  if (full()) _wasFull = true;
  deliver();
}

void BodyStream::finish() {
  if (_ended || _error) return;
  _ended = true;
  deliver();
}

void BodyStream::fail(std::exception_ptr error) {
  if (_ended || _error) return;
  _error = std::move(error);
  _pieces.clear();
  _buffered = 0;
  deliver();
}

// Ends the transfer from the reader's side with `error`.
void BodyStream::stop(std::exception_ptr error) {
  fail(error);
  if (_onStop) {
    auto onStop = std::move(_onStop);
    _onStop = nullptr;
    onStop(error);
  }
}

// Answers the waiting reader when there is something to answer.
void BodyStream::deliver() {
  if (!_waiter) return;
  std::optional<std::string> piece;
  std::exception_ptr error;
  if (!_pieces.empty()) {
    piece = std::move(_pieces.front());
    _pieces.pop_front();
    _buffered -= piece->size();
    _read += piece->size();
  } else if (_error) {
    error = _error;
  } else if (!_ended) {
    return;
  }
  if (_waitTimer != 0) {
    _executor.cancel(_waitTimer);
    _waitTimer = 0;
  }
  async::Completer<std::optional<std::string>> waiter = *_waiter;
  _waiter.reset();
  if (error) {
    waiter.tryCompleteError(error);
  } else {
    waiter.tryComplete(std::move(piece));
  }
  if (_wasFull && !full() && !_error) {
    _wasFull = false;
    if (_onRoom) _executor.post(_onRoom);
  }
}

}  // namespace korvel::toolkit::http

/*
 * Carries typed method calls over a byte messenger in both directions. Outgoing calls are encoded
 * and sent, and the raw response is folded into a MethodOutcome; call() adds a step that turns
 * that outcome into a value or an exception. Incoming bytes are decoded, passed to the installed
 * handler and answered through a MethodResult. The messenger callbacks own what they use, so they
 * never reach back into the channel object.
 */
#include "platform/toolkit/channels/method_channel.h"

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/channels/channel_errors.h"

#include <exception>

namespace korvel::toolkit::channels {

namespace {

// Folds messenger failures, undecodable replies and decoded envelopes into one outcome, so the
// future from invokeMethod() completes with a value in all these cases. An empty reply still goes
// to the codec, which reads it as not implemented.
MethodOutcome toOutcome(const MethodCodec& codec, BinaryResponse response) {
  switch (response.kind) {
    case BinaryResponse::Kind::noHandler:
      return MethodOutcome::noHandler();
    case BinaryResponse::Kind::unanswered:
      return MethodOutcome::error(errors::kUnanswered,
                                  "the handler dropped the call without answering");
    case BinaryResponse::Kind::reply:
      break;
  }
  DecodeResult<MethodOutcome> decoded = codec.decodeEnvelope(response.bytes);
  if (!decoded.ok()) {
    return MethodOutcome::error(errors::kMalformedReply,
                                "the answer could not be decoded: " + decoded.error().describe());
  }
  return std::move(decoded).value();
}

void dispatchCall(const std::string& channel, const std::shared_ptr<const MethodCodec>& codec,
                  const MethodChannel::MethodCallHandler& handler, const Bytes& message,
                  const MethodResult& result) {
  DecodeResult<MethodCall> call = codec->decodeMethodCall(message);
  if (!call.ok()) {
    result.error(errors::kMalformedCall,
                 "the call could not be decoded: " + call.error().describe());
    return;
  }
  try {
    handler(std::move(call).value(), result);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    // The handler may have answered before it threw. Answering again would be refused and reported
    // as misuse, so only an unanswered call gets the error; the exception itself is reported
    // either way.
    if (!result.answered()) result.error(errors::kHandlerFailed, async::describe(error));
    async::reportUnhandledError(error, "method handler of channel " + channel);
  }
}

}  // namespace

MethodChannel::MethodChannel(std::string name, BinaryMessenger& messenger,
                             std::shared_ptr<const MethodCodec> codec)
    : _name(std::move(name)), _messenger(messenger), _codec(std::move(codec)) {}

MethodChannel::~MethodChannel() {
  // An id of 0 means this object has no handler installed. Passing the id limits the clearing to
  // this object's own registration.
  if (_registration) _messenger.clearMessageHandler(_name, _registration);
}

async::Future<MethodOutcome> MethodChannel::invokeMethod(std::string method,
                                                         EncodableValue arguments) const {
  Bytes message;
  try {
    message = _codec->encodeMethodCall(MethodCall(std::move(method), std::move(arguments)));
  } catch (...) {
    return async::makeFailedFuture<MethodOutcome>(std::current_exception());
  }
  async::Completer<MethodOutcome> done(_messenger.executor());
  // The lambda holds its own reference to the codec, because the response can arrive after this
  // channel is destroyed.
  _messenger.send(_name, std::move(message), [done, codec = _codec](BinaryResponse response) {
    done.complete(toOutcome(*codec, std::move(response)));
  });
  return done.future();
}

async::Future<EncodableValue> MethodChannel::call(std::string method,
                                                  EncodableValue arguments) const {
  // Copied first because the next statement moves method away, while the continuation still needs
  // the name for MethodNotImplemented.
  std::string name = method;
  return invokeMethod(std::move(method), std::move(arguments))
      .then([channel = _name, name = std::move(name)](const MethodOutcome& outcome) {
        return outcome.valueOrThrow(channel, name);
      });
}

void MethodChannel::invokeMethodWithoutReply(std::string method, EncodableValue arguments) const {
  _messenger.send(_name,
                  _codec->encodeMethodCall(MethodCall(std::move(method), std::move(arguments))));
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) {
  if (!handler) {
    _messenger.clearMessageHandler(_name);
    _registration = 0;
    return;
  }
  // Held through a shared pointer so that copies of the messenger callback share one handler and
  // its captured state.
  auto shared = std::make_shared<const MethodCallHandler>(std::move(handler));
  _registration = _messenger.setMessageHandler(
      _name, [channel = _name, codec = _codec, handler = std::move(shared)](Bytes message,
                                                                            BinaryReply reply) {
        dispatchCall(channel, codec, *handler, message, MethodResult(std::move(reply), codec));
      });
}

}  // namespace korvel::toolkit::channels

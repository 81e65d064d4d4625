#pragma once

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/toolkit/channels/encodable_value.h"
#include "platform/toolkit/channels/method_call.h"
#include "platform/toolkit/channels/method_codec.h"
#include "platform/toolkit/channels/method_outcome.h"
#include "platform/toolkit/channels/method_result.h"

#include <functional>
#include <memory>
#include <string>

namespace korvel::toolkit::channels {

// A named channel of method calls over a messenger: the app invokes methods, the runner
// handles them (or the other way round), both through one MethodChannel name.
//
//   MethodChannel vpn("com.korvelvpn.vpn", messenger);
//   MethodOutcome o = co_await vpn.invokeMethod("status");        // four outcomes as values
//   EncodableValue v = co_await vpn.call("status");               // ... or as exceptions
//   vpn.setMethodCallHandler([](MethodCall call, MethodResult result) {
//     if (call.method == "status") result.success("connected"); else result.notImplemented();
//   });
//
// Handlers run on the UI thread (see BinaryMessenger). An incoming call that cannot be
// decoded is answered errors::kMalformedCall and never reaches the handler; a handler that
// throws before answering has its call answered errors::kHandlerFailed (and the exception
// goes to the unhandled-error handler).
class MethodChannel {
 public:
  using MethodCallHandler = std::function<void(MethodCall call, MethodResult result)>;

  MethodChannel(std::string name, BinaryMessenger& messenger,
                std::shared_ptr<const MethodCodec> codec = StandardMethodCodec::shared());
  // Clears the handler this object installed, unless another has replaced it since.
  ~MethodChannel();
  MethodChannel(const MethodChannel&) = delete;
  MethodChannel& operator=(const MethodChannel&) = delete;

  const std::string& name() const { return _name; }

  // Calls `method`; the future holds how the call ended (MethodOutcome). It fails only with
  // EncodeError, when the arguments cannot be encoded. An answer that cannot be decoded is
  // the error errors::kMalformedReply. Safe from any thread.
  async::Future<MethodOutcome> invokeMethod(std::string method, EncodableValue arguments = {}) const;
  // The success value; the other outcomes fail the future with ChannelError,
  // MethodNotImplemented or MissingChannelHandler.
  async::Future<EncodableValue> call(std::string method, EncodableValue arguments = {}) const;
  // Calls without waiting for an answer (throws EncodeError for arguments the codec cannot
  // carry).
  void invokeMethodWithoutReply(std::string method, EncodableValue arguments = {}) const;

  // Installs the handler of this channel's incoming calls; an empty one clears it.
  void setMethodCallHandler(MethodCallHandler handler);

 private:
  std::string _name;
  BinaryMessenger& _messenger;
  std::shared_ptr<const MethodCodec> _codec;
  BinaryMessenger::HandlerId _registration = 0;
};

}  // namespace korvel::toolkit::channels

#include "platform/toolkit/channels/method_result.h"

#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/channels/channel_errors.h"

#include <exception>
#include <functional>

namespace korvel::toolkit::channels {

namespace {

// Encodes an answer and sends it. A value the codec cannot carry is the handler's fault: it
// is reported, and the caller still gets an answer (an error) instead of waiting forever.
bool answer(const BinaryReply& reply, const MethodCodec* codec,
            const std::function<Bytes(const MethodCodec&)>& encode) {
  // An empty result, or one already answered: send() refuses and reports it.
  if (codec == nullptr || reply.answered()) return reply.send({});
  Bytes bytes;
  try {
    bytes = encode(*codec);
  } catch (const std::exception& e) {
    async::reportUnhandledError(std::current_exception(),
                                "method channel reply on channel " + reply.channel());
    try {
      bytes = codec->encodeErrorEnvelope(errors::kReplyEncodingFailed,
                                         std::string("the answer could not be encoded: ") + e.what(),
                                         {});
    } catch (const std::exception&) {
      bytes = codec->encodeErrorEnvelope(errors::kReplyEncodingFailed,
                                         std::string("the answer could not be encoded"), {});
    }
  }
  return reply.send(std::move(bytes));
}

}  // namespace

bool MethodResult::success(const EncodableValue& value) const {
  return answer(_reply, _codec.get(),
                [&value](const MethodCodec& c) { return c.encodeSuccessEnvelope(value); });
}

bool MethodResult::error(const std::string& code, const std::optional<std::string>& message,
                         const EncodableValue& details) const {
  return answer(_reply, _codec.get(), [&](const MethodCodec& c) {
    return c.encodeErrorEnvelope(code, message, details);
  });
}

bool MethodResult::notImplemented() const {
  return answer(_reply, _codec.get(), [](const MethodCodec& c) { return c.encodeNotImplemented(); });
}

}  // namespace korvel::toolkit::channels

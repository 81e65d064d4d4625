/*
 * Turns method calls and their replies into standard-format messages and back by running values
 * one after another through one StandardWriter or StandardReader. A call is the name, then the
 * arguments. A reply is a kind byte followed by one value for success or three for an error, and a
 * reply of zero bytes means not implemented. The decoders read in the order the encoders wrote,
 * return the first DecodeError they meet and finish with expectEnd(), so leftover bytes are
 * refused.
 */
#include "platform/toolkit/channels/method_codec.h"

#include "platform/toolkit/channels/standard_codec.h"

namespace korvel::toolkit::channels {

namespace {

// Envelope kinds, not value type bytes: a leading 0 here means success, not null.
constexpr std::uint8_t kSuccess = 0;
constexpr std::uint8_t kError = 1;

}  // namespace

std::shared_ptr<const StandardMethodCodec> StandardMethodCodec::shared() {
  static const auto instance = std::make_shared<const StandardMethodCodec>();
  return instance;
}

Bytes StandardMethodCodec::encodeMethodCall(const MethodCall& call) const {
  StandardWriter w;
  // The name "a" with null arguments becomes 07 01 61 00.
  w.writeValue(EncodableValue(call.method));
  w.writeValue(call.arguments);
  return w.take();
}

DecodeResult<MethodCall> StandardMethodCodec::decodeMethodCall(
    std::span<const std::uint8_t> message) const {
  StandardReader r(message);
  // Taken before the read, so that the error points at the start of the value and not past it.
  const std::size_t nameAt = r.position();
  DecodeResult<EncodableValue> name = r.readValue();
  if (!name.ok()) return name.error();
  if (!name.value().is<std::string>()) {
    return DecodeError{"the method name is not a string", nameAt};
  }
  DecodeResult<EncodableValue> arguments = r.readValue();
  if (!arguments.ok()) return arguments.error();
  if (auto trailing = r.expectEnd()) return *trailing;
  return MethodCall(std::move(name).value().get<std::string>(), std::move(arguments).value());
}

Bytes StandardMethodCodec::encodeSuccessEnvelope(const EncodableValue& value) const {
  StandardWriter w;
  // The kind byte counts towards alignment: a float64 result has its type byte at offset 1, six
  // padding bytes, then its data from offset 8.
  w.writeByte(kSuccess);
  w.writeValue(value);
  return w.take();
}

Bytes StandardMethodCodec::encodeErrorEnvelope(const std::string& code,
                                               const std::optional<std::string>& message,
                                               const EncodableValue& details) const {
  StandardWriter w;
  w.writeByte(kError);
  w.writeValue(EncodableValue(code));
  w.writeValue(message ? EncodableValue(*message) : EncodableValue());
  w.writeValue(details);
  return w.take();
}

DecodeResult<MethodOutcome> StandardMethodCodec::decodeEnvelope(
    std::span<const std::uint8_t> reply) const {
  // Must precede readByte(): the kind is used below without an ok() check, which holds because at
  // least one byte is there.
  if (reply.empty()) return MethodOutcome::notImplemented();
  StandardReader r(reply);
  DecodeResult<std::uint8_t> kind = r.readByte();
  if (kind.value() == kSuccess) {
    DecodeResult<EncodableValue> value = r.readValue();
    if (!value.ok()) return value.error();
    if (auto trailing = r.expectEnd()) return *trailing;
    return MethodOutcome::success(std::move(value).value());
  }
  if (kind.value() != kError) {
    return DecodeError{"unknown envelope kind " + std::to_string(kind.value()), 0};
  }
  const std::size_t codeAt = r.position();
  DecodeResult<EncodableValue> code = r.readValue();
  if (!code.ok()) return code.error();
  if (!code.value().is<std::string>()) return DecodeError{"the error code is not a string", codeAt};
  const std::size_t messageAt = r.position();
  DecodeResult<EncodableValue> message = r.readValue();
  if (!message.ok()) return message.error();
  if (!message.value().is<std::string>() && !message.value().isNull()) {
    return DecodeError{"the error message is neither a string nor null", messageAt};
  }
  DecodeResult<EncodableValue> details = r.readValue();
  if (!details.ok()) return details.error();
  if (auto trailing = r.expectEnd()) return *trailing;
  // A null message stays nullopt, which keeps it distinct from an empty string.
  std::optional<std::string> text;
  if (message.value().is<std::string>()) text = std::move(message).value().get<std::string>();
  return MethodOutcome::error(std::move(code).value().get<std::string>(), std::move(text),
                              std::move(details).value());
}

}  // namespace korvel::toolkit::channels

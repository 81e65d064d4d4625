#pragma once

#include "platform/toolkit/channels/bytes.h"
#include "platform/toolkit/channels/decode_result.h"
#include "platform/toolkit/channels/encodable_value.h"
#include "platform/toolkit/channels/method_call.h"
#include "platform/toolkit/channels/method_outcome.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace korvel::toolkit::channels {

// Turns method calls and their answers into messenger bytes and back. A call is answered
// with a success envelope, an error envelope, or the empty reply, which means "not
// implemented". Encoding throws EncodeError for values the codec cannot carry; decoding
// answers a DecodeError for anything malformed.
class MethodCodec {
 public:
  virtual ~MethodCodec() = default;

  virtual Bytes encodeMethodCall(const MethodCall& call) const = 0;
  virtual DecodeResult<MethodCall> decodeMethodCall(std::span<const std::uint8_t> message) const = 0;

  virtual Bytes encodeSuccessEnvelope(const EncodableValue& value) const = 0;
  virtual Bytes encodeErrorEnvelope(const std::string& code,
                                    const std::optional<std::string>& message,
                                    const EncodableValue& details) const = 0;
  // The empty reply.
  Bytes encodeNotImplemented() const { return {}; }

  // A success, an error, or (for the empty reply) not implemented; never noHandler, which
  // only the messenger knows.
  virtual DecodeResult<MethodOutcome> decodeEnvelope(std::span<const std::uint8_t> reply) const = 0;
};

// The standard method codec, on the standard message codec:
//   call:     method name (string value), then the argument value
//   success:  byte 0, then the value
//   error:    byte 1, then the code (string), the message (string or null), the details
//   not implemented: no bytes at all
// Alignment counts from the start of the envelope, as in one message.
class StandardMethodCodec final : public MethodCodec {
 public:
  // The one shared instance; replies keep it alive while a worker still holds them.
  static std::shared_ptr<const StandardMethodCodec> shared();

  Bytes encodeMethodCall(const MethodCall& call) const override;
  DecodeResult<MethodCall> decodeMethodCall(std::span<const std::uint8_t> message) const override;
  Bytes encodeSuccessEnvelope(const EncodableValue& value) const override;
  Bytes encodeErrorEnvelope(const std::string& code, const std::optional<std::string>& message,
                            const EncodableValue& details) const override;
  DecodeResult<MethodOutcome> decodeEnvelope(std::span<const std::uint8_t> reply) const override;
};

}  // namespace korvel::toolkit::channels

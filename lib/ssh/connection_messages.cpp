#include "lib/ssh/connection_messages.h"

#include "lib/ssh/message_numbers.h"
#include "lib/ssh/wire.h"

namespace korvel::ssh::connection_message {

Bytes channelOpen(std::string_view type, std::uint32_t sender, std::uint32_t window, std::uint32_t maxPacket) {
  return WireWriter().byte(msg::kChannelOpen).string(type).uint32(sender).uint32(window).uint32(maxPacket).take();
}

Bytes openConfirmation(std::uint32_t recipient, std::uint32_t sender, std::uint32_t window, std::uint32_t maxPacket) {
  return WireWriter()
      .byte(msg::kChannelOpenConfirmation)
      .uint32(recipient)
      .uint32(sender)
      .uint32(window)
      .uint32(maxPacket)
      .take();
}

Bytes openFailure(std::uint32_t recipient, std::uint32_t reason, std::string_view description) {
  return WireWriter()
      .byte(msg::kChannelOpenFailure)
      .uint32(recipient)
      .uint32(reason)
      .string(description)
      .string("")
      .take();
}

Bytes windowAdjust(std::uint32_t recipient, std::uint32_t bytes) {
  return WireWriter().byte(msg::kChannelWindowAdjust).uint32(recipient).uint32(bytes).take();
}

Bytes data(std::uint32_t recipient, bool stderrStream, ByteView bytes) {
  WireWriter w(bytes.size() + 16);
  if (stderrStream) {
    w.byte(msg::kChannelExtendedData).uint32(recipient).uint32(kExtendedDataStderr);
  } else {
    w.byte(msg::kChannelData).uint32(recipient);
  }
  w.string(bytes);
  return w.take();
}

DataHeader dataHeader(std::uint32_t recipient, bool stderrStream, std::size_t length) {
  DataHeader header;
  auto put = [&header](std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) header.bytes[header.size++] = static_cast<std::uint8_t>(value >> shift);
  };
  header.bytes[header.size++] = stderrStream ? msg::kChannelExtendedData : msg::kChannelData;
  put(recipient);
  if (stderrStream) put(kExtendedDataStderr);
  put(static_cast<std::uint32_t>(length));
  return header;
}

Bytes eof(std::uint32_t recipient) { return WireWriter().byte(msg::kChannelEof).uint32(recipient).take(); }

Bytes close(std::uint32_t recipient) { return WireWriter().byte(msg::kChannelClose).uint32(recipient).take(); }

Bytes request(std::uint32_t recipient, std::string_view type, bool wantReply, ByteView payload) {
  return WireWriter()
      .byte(msg::kChannelRequest)
      .uint32(recipient)
      .string(type)
      .boolean(wantReply)
      .raw(payload)
      .take();
}

Bytes requestAnswer(std::uint32_t recipient, bool success) {
  return WireWriter().byte(success ? msg::kChannelSuccess : msg::kChannelFailure).uint32(recipient).take();
}

Bytes globalRequestFailure() { return WireWriter().byte(msg::kRequestFailure).take(); }

Bytes globalRequest(std::string_view name, bool wantReply) {
  return WireWriter().byte(msg::kGlobalRequest).string(name).boolean(wantReply).take();
}

}  // namespace korvel::ssh::connection_message

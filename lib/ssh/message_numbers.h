#pragma once

#include <cstdint>
#include <string_view>

namespace korvel::ssh {

// SSH message numbers (RFC 4250 section 4.1, RFC 8308, RFC 5656 for the ECDH pair that
// curve25519-sha256 reuses), reason codes and the extended data type.
namespace msg {
// Transport layer generic (1 to 19).
inline constexpr std::uint8_t kDisconnect = 1;
inline constexpr std::uint8_t kIgnore = 2;
inline constexpr std::uint8_t kUnimplemented = 3;
inline constexpr std::uint8_t kDebug = 4;
inline constexpr std::uint8_t kServiceRequest = 5;
inline constexpr std::uint8_t kServiceAccept = 6;
inline constexpr std::uint8_t kExtInfo = 7;
// Algorithm negotiation (20 to 29) and key exchange method specific (30 to 49).
inline constexpr std::uint8_t kKexInit = 20;
inline constexpr std::uint8_t kNewKeys = 21;
inline constexpr std::uint8_t kKexEcdhInit = 30;
inline constexpr std::uint8_t kKexEcdhReply = 31;
// User authentication (50 to 79).
inline constexpr std::uint8_t kUserauthRequest = 50;
inline constexpr std::uint8_t kUserauthFailure = 51;
inline constexpr std::uint8_t kUserauthSuccess = 52;
inline constexpr std::uint8_t kUserauthBanner = 53;
inline constexpr std::uint8_t kUserauthPkOk = 60;
// Connection protocol (80 to 127).
inline constexpr std::uint8_t kGlobalRequest = 80;
inline constexpr std::uint8_t kRequestSuccess = 81;
inline constexpr std::uint8_t kRequestFailure = 82;
inline constexpr std::uint8_t kChannelOpen = 90;
inline constexpr std::uint8_t kChannelOpenConfirmation = 91;
inline constexpr std::uint8_t kChannelOpenFailure = 92;
inline constexpr std::uint8_t kChannelWindowAdjust = 93;
inline constexpr std::uint8_t kChannelData = 94;
inline constexpr std::uint8_t kChannelExtendedData = 95;
inline constexpr std::uint8_t kChannelEof = 96;
inline constexpr std::uint8_t kChannelClose = 97;
inline constexpr std::uint8_t kChannelRequest = 98;
inline constexpr std::uint8_t kChannelSuccess = 99;
inline constexpr std::uint8_t kChannelFailure = 100;

// True for the numbers the transport itself consumes (1 to 49: generic transport
// messages, negotiation and key exchange); readPacket() never hands these up, except
// SERVICE_REQUEST and SERVICE_ACCEPT (5, 6), which belong to the layer above.
constexpr bool isTransportLayer(std::uint8_t number) {
  return number >= 1 && number <= 49 && number != kServiceRequest && number != kServiceAccept;
}
// True for the key exchange messages that may travel while keys are being changed.
constexpr bool isKeyExchange(std::uint8_t number) { return number >= 20 && number <= 49; }
}  // namespace msg

// SSH_MSG_DISCONNECT reason codes (RFC 4250 section 4.2.2).
namespace disconnect {
inline constexpr std::uint32_t kHostNotAllowedToConnect = 1;
inline constexpr std::uint32_t kProtocolError = 2;
inline constexpr std::uint32_t kKeyExchangeFailed = 3;
inline constexpr std::uint32_t kReserved = 4;
inline constexpr std::uint32_t kMacError = 5;
inline constexpr std::uint32_t kCompressionError = 6;
inline constexpr std::uint32_t kServiceNotAvailable = 7;
inline constexpr std::uint32_t kProtocolVersionNotSupported = 8;
inline constexpr std::uint32_t kHostKeyNotVerifiable = 9;
inline constexpr std::uint32_t kConnectionLost = 10;
inline constexpr std::uint32_t kByApplication = 11;
inline constexpr std::uint32_t kTooManyConnections = 12;
inline constexpr std::uint32_t kAuthCancelledByUser = 13;
inline constexpr std::uint32_t kNoMoreAuthMethodsAvailable = 14;
inline constexpr std::uint32_t kIllegalUserName = 15;
}  // namespace disconnect

// SSH_MSG_CHANNEL_OPEN_FAILURE reason codes (RFC 4254 section 5.1).
namespace open_failure {
inline constexpr std::uint32_t kAdministrativelyProhibited = 1;
inline constexpr std::uint32_t kConnectFailed = 2;
inline constexpr std::uint32_t kUnknownChannelType = 3;
inline constexpr std::uint32_t kResourceShortage = 4;
}  // namespace open_failure

// The data type code of standard error in SSH_MSG_CHANNEL_EXTENDED_DATA.
inline constexpr std::uint32_t kExtendedDataStderr = 1;

// The message's name for logs ("SSH_MSG_KEXINIT"), or "SSH_MSG_UNKNOWN".
std::string_view messageName(std::uint8_t number);

}  // namespace korvel::ssh

#include "lib/ssh/message_numbers.h"

namespace korvel::ssh {

std::string_view messageName(std::uint8_t number) {
  switch (number) {
    case msg::kDisconnect: return "SSH_MSG_DISCONNECT";
    case msg::kIgnore: return "SSH_MSG_IGNORE";
    case msg::kUnimplemented: return "SSH_MSG_UNIMPLEMENTED";
    case msg::kDebug: return "SSH_MSG_DEBUG";
    case msg::kServiceRequest: return "SSH_MSG_SERVICE_REQUEST";
    case msg::kServiceAccept: return "SSH_MSG_SERVICE_ACCEPT";
    case msg::kExtInfo: return "SSH_MSG_EXT_INFO";
    case msg::kKexInit: return "SSH_MSG_KEXINIT";
    case msg::kNewKeys: return "SSH_MSG_NEWKEYS";
    case msg::kKexEcdhInit: return "SSH_MSG_KEX_ECDH_INIT";
    case msg::kKexEcdhReply: return "SSH_MSG_KEX_ECDH_REPLY";
    case msg::kUserauthRequest: return "SSH_MSG_USERAUTH_REQUEST";
    case msg::kUserauthFailure: return "SSH_MSG_USERAUTH_FAILURE";
    case msg::kUserauthSuccess: return "SSH_MSG_USERAUTH_SUCCESS";
    case msg::kUserauthBanner: return "SSH_MSG_USERAUTH_BANNER";
    case msg::kUserauthPkOk: return "SSH_MSG_USERAUTH_PK_OK";
    case msg::kGlobalRequest: return "SSH_MSG_GLOBAL_REQUEST";
    case msg::kRequestSuccess: return "SSH_MSG_REQUEST_SUCCESS";
    case msg::kRequestFailure: return "SSH_MSG_REQUEST_FAILURE";
    case msg::kChannelOpen: return "SSH_MSG_CHANNEL_OPEN";
    case msg::kChannelOpenConfirmation: return "SSH_MSG_CHANNEL_OPEN_CONFIRMATION";
    case msg::kChannelOpenFailure: return "SSH_MSG_CHANNEL_OPEN_FAILURE";
    case msg::kChannelWindowAdjust: return "SSH_MSG_CHANNEL_WINDOW_ADJUST";
    case msg::kChannelData: return "SSH_MSG_CHANNEL_DATA";
    case msg::kChannelExtendedData: return "SSH_MSG_CHANNEL_EXTENDED_DATA";
    case msg::kChannelEof: return "SSH_MSG_CHANNEL_EOF";
    case msg::kChannelClose: return "SSH_MSG_CHANNEL_CLOSE";
    case msg::kChannelRequest: return "SSH_MSG_CHANNEL_REQUEST";
    case msg::kChannelSuccess: return "SSH_MSG_CHANNEL_SUCCESS";
    case msg::kChannelFailure: return "SSH_MSG_CHANNEL_FAILURE";
    default: return "SSH_MSG_UNKNOWN";
  }
}

}  // namespace korvel::ssh

#pragma once

#include "lib/runtime/error.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::ssh {

// Every failure cause of the SSH layer (transport, authentication, connection protocol),
// in one table. An SSH error is a runtime::Error leaf whose detail is an SshErrorDetail, so
// callers ask isSsh(err, SshErrorKind::hostKeyMismatch) through any number of wrappers.
// Errors of the connection underneath (end of stream, closed, I/O time-out, reset, ...)
// are never turned into SSH errors: they reach the caller unchanged, with their runtime
// kinds, so is(err, runtime::ErrorKind::ioTimeout) keeps working above this layer.
//
//   X(enumerator, name for logs, runtime kind, default message)
#define KORVEL_SSH_ERROR_KINDS(X)                                                                    \
  /* transport */                                                                                    \
  X(protocolError, "protocol_error", other, "ssh: protocol error")                                   \
  X(malformedMessage, "malformed_message", other, "ssh: malformed message")                          \
  X(unexpectedMessage, "unexpected_message", other, "ssh: unexpected message")                       \
  X(versionMismatch, "version_mismatch", other, "ssh: unsupported protocol version")                 \
  X(versionTimeout, "version_timeout", ioTimeout, "ssh: no version line from the peer in time")     \
  X(packetTooLarge, "packet_too_large", other, "ssh: packet too large")                              \
  X(badPadding, "bad_padding", other, "ssh: bad packet padding")                                     \
  X(macFailure, "mac_failure", other, "ssh: message authentication failed")                          \
  X(kexFailed, "kex_failed", other, "ssh: key exchange failed")                                      \
  X(noCommonAlgorithm, "no_common_algorithm", other, "ssh: no common algorithm")                     \
  X(unsupportedAlgorithm, "unsupported_algorithm", invalidArgument, "ssh: unsupported algorithm")    \
  X(hostKeyMismatch, "host_key_mismatch", other, "ssh: host key does not match the pinned key")     \
  X(hostKeySignatureInvalid, "host_key_signature_invalid", other, "ssh: host key signature invalid") \
  X(strictKexViolation, "strict_kex_violation", other, "ssh: strict key exchange violated")          \
  X(disconnectReceived, "disconnect_received", other, "ssh: disconnected by peer")                   \
  X(peerClosed, "peer_closed", other, "ssh: connection closed by peer")                              \
  X(badKey, "bad_key", other, "ssh: malformed or unsupported key")                                   \
  /* signing (host keys and user keys) */                                                            \
  X(keyWiped, "key_wiped", other, "ssh: signing key wiped")                                          \
  X(signerFailed, "signer_failed", other, "ssh: signer failed")                                      \
  /* authentication */                                                                               \
  X(serviceRefused, "service_refused", other, "ssh: service request refused")                        \
  X(authFailed, "auth_failed", other, "ssh: authentication failed")                                  \
  X(authRefused, "auth_refused", other, "ssh: no authentication method accepted")                    \
  X(pipelinedAuthRefused, "pipelined_auth_refused", other, "ssh: pipelined authentication refused")  \
  X(partialSuccess, "partial_success", other, "ssh: authentication partially succeeded")             \
  /* connection protocol */                                                                          \
  X(channelOpenFailed, "channel_open_failed", other, "ssh: channel open failed")                     \
  X(channelRequestRefused, "channel_request_refused", other, "ssh: channel request refused")         \
  X(channelClosed, "channel_closed", closed, "ssh: channel closed")                                  \
  X(windowOverrun, "window_overrun", other, "ssh: peer overran the channel window")                  \
  X(globalRequestRefused, "global_request_refused", other, "ssh: global request refused")

enum class SshErrorKind {
#define KORVEL_SSH_ERROR_KIND_ENUM(id, name, runtimeKind, text) id,
  KORVEL_SSH_ERROR_KINDS(KORVEL_SSH_ERROR_KIND_ENUM)
#undef KORVEL_SSH_ERROR_KIND_ENUM
};

struct SshErrorKindInfo {
  SshErrorKind kind;
  std::string_view name;
  runtime::ErrorKind runtimeKind;  // the kind is(err, runtime::ErrorKind) sees
  std::string_view defaultMessage;
};

inline constexpr SshErrorKindInfo kSshErrorKinds[] = {
#define KORVEL_SSH_ERROR_KIND_INFO(id, name, runtimeKind, text) \
  {SshErrorKind::id, name, runtime::ErrorKind::runtimeKind, text},
    KORVEL_SSH_ERROR_KINDS(KORVEL_SSH_ERROR_KIND_INFO)
#undef KORVEL_SSH_ERROR_KIND_INFO
};

constexpr const SshErrorKindInfo& sshErrorKindInfo(SshErrorKind kind) {
  return kSshErrorKinds[static_cast<std::size_t>(kind)];
}
constexpr std::string_view sshErrorKindName(SshErrorKind kind) { return sshErrorKindInfo(kind).name; }

// What an SSH error carries. `code` is the peer's reason code where the cause has one
// (disconnectReceived: the SSH_DISCONNECT reason; channelOpenFailed: the open failure
// reason), 0 otherwise; `peerText` is the description the peer sent (disconnect, channel
// open failure), empty otherwise.
struct SshErrorDetail {
  SshErrorKind kind = SshErrorKind::protocolError;
  std::uint32_t code = 0;
  std::string peerText;
};

// An SSH error with the kind's default text, or with `message` as its text.
runtime::Error sshError(SshErrorKind kind);
runtime::Error sshError(SshErrorKind kind, std::string message);
// An SSH error carrying the peer's reason code and text (disconnect, channel open failure).
// The error's text is `message`, then ": " and the peer's text when it has one.
runtime::Error sshError(SshErrorKind kind, std::string message, std::uint32_t code, std::string peerText);

// The first SSH detail in the error tree (outermost first), or nullptr.
const SshErrorDetail* sshDetail(const runtime::Error& err);
// True when any error of the tree is an SSH error of this kind.
bool isSsh(const runtime::Error& err, SshErrorKind kind);
// The kind of the first SSH error in the tree, or nullopt for no error or a lower-layer one.
std::optional<SshErrorKind> sshErrorKind(const runtime::Error& err);

}  // namespace korvel::ssh

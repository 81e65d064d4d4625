/*
 * Builds and parses the payloads of the service request and of user authentication, keeping no
 * state between calls. In the builders the order of the chained WireWriter calls is the field
 * order on the wire. The parsers check the message number first, then read every field without
 * checking each one, because a WireReader that has failed keeps returning empty values; finish()
 * then turns a bad field or leftover bytes into the error.
 */
#include "lib/ssh/userauth_messages.h"

#include "lib/ssh/message_numbers.h"
#include "lib/ssh/ssh_error.h"
#include "lib/ssh/wire.h"

namespace korvel::ssh {

namespace {

// WireReader::string() returns a view into the payload, so a parsed request needs its own copy to
// outlive that payload.
Bytes copyOf(ByteView view) { return Bytes(view.begin(), view.end()); }

runtime::Error wrongMessage(std::uint8_t got, std::uint8_t wanted) {
  return sshError(SshErrorKind::unexpectedMessage, "ssh: expected " + std::string(messageName(wanted)) + ", got " +
                                                       std::string(messageName(got)));
}

}  // namespace

Bytes serviceRequestMessage(std::string_view service) {
  return WireWriter().byte(msg::kServiceRequest).string(service).take();
}

Bytes serviceAcceptMessage(std::string_view service) {
  return WireWriter().byte(msg::kServiceAccept).string(service).take();
}

// The service name is returned as read; comparing it with the wanted service is left to the
// caller.
runtime::Result<std::string> parseServiceMessage(ByteView payload, std::uint8_t number) {
  WireReader r(payload);
  const auto got = r.byte();
  // An empty payload also gives 0 here, but with the reader failed, so finish() reports it as
  // malformed at byte 0 instead of as an unexpected message.
  if (!r.failed() && got != number) return wrongMessage(got, number);
  std::string service = r.text();
  if (auto err = r.finish(messageName(number))) return err;
  return service;
}

Bytes noneRequestMessage(std::string_view user, std::string_view service) {
  return WireWriter().byte(msg::kUserauthRequest).string(user).string(service).string(kMethodNone).take();
}

// The fields after the session identifier must match publicKeyRequestMessage() byte for byte up to
// the key blob, or the peer's signature check fails. Change both together.
Bytes publicKeySignedData(ByteView sessionId, std::string_view user, std::string_view service,
                          std::string_view algorithm, ByteView keyBlob) {
  return WireWriter()
      .string(sessionId)
      .byte(msg::kUserauthRequest)
      .string(user)
      .string(service)
      .string(kMethodPublicKey)
      .boolean(true)
      .string(algorithm)
      .string(keyBlob)
      .take();
}

Bytes publicKeyRequestMessage(std::string_view user, std::string_view service, std::string_view algorithm,
                              ByteView keyBlob, ByteView signature) {
  return WireWriter()
      .byte(msg::kUserauthRequest)
      .string(user)
      .string(service)
      .string(kMethodPublicKey)
      .boolean(true)
      .string(algorithm)
      .string(keyBlob)
      .string(signature)
      .take();
}

runtime::Result<UserauthRequest> parseUserauthRequest(ByteView payload) {
  WireReader r(payload);
  const auto got = r.byte();
  if (!r.failed() && got != msg::kUserauthRequest) return wrongMessage(got, msg::kUserauthRequest);
  UserauthRequest request;
  request.user = r.text();
  request.service = r.text();
  request.method = r.text();
  if (request.method == kMethodPublicKey) {
    request.signedRequest = r.boolean();
    request.algorithm = r.text();
    request.keyBlob = copyOf(r.string());
    // Without the flag the message must end at the key blob: a signature sent anyway stays unread
    // and finish() refuses it as trailing bytes.
    if (request.signedRequest) request.signature = copyOf(r.string());
  } else if (request.method != kMethodNone) {
    // Fields of methods we do not offer are not read; the request is refused by name.
    (void)r.rest();
  }
  if (auto err = r.finish("SSH_MSG_USERAUTH_REQUEST")) return err;
  return request;
}

// Throws std::invalid_argument when a method name cannot stand in a name-list, such as one holding
// a comma.
Bytes userauthFailureMessage(const std::vector<std::string>& methods, bool partialSuccess) {
  return WireWriter().byte(msg::kUserauthFailure).nameList(methods).boolean(partialSuccess).take();
}

runtime::Result<UserauthFailure> parseUserauthFailure(ByteView payload) {
  WireReader r(payload);
  const auto got = r.byte();
  if (!r.failed() && got != msg::kUserauthFailure) return wrongMessage(got, msg::kUserauthFailure);
  UserauthFailure failure;
  failure.methods = r.nameList();
  failure.partialSuccess = r.boolean();
  if (auto err = r.finish("SSH_MSG_USERAUTH_FAILURE")) return err;
  return failure;
}

Bytes userauthSuccessMessage() { return WireWriter().byte(msg::kUserauthSuccess).take(); }

Bytes userauthBannerMessage(std::string_view text) {
  // The string after the text is the language tag, a field the message format requires.
  return WireWriter().byte(msg::kUserauthBanner).string(text).string("").take();
}

Bytes userauthPkOkMessage(std::string_view algorithm, ByteView keyBlob) {
  return WireWriter().byte(msg::kUserauthPkOk).string(algorithm).string(keyBlob).take();
}

}  // namespace korvel::ssh

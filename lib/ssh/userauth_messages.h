#pragma once

#include "lib/crypto/bytes.h"
#include "lib/runtime/result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::ssh {

using crypto::ByteView;
using crypto::Bytes;

// The messages of user authentication (RFC 4252) and the service request before it
// (RFC 4253 section 10), as both roles build and read them. Every payload starts with its
// message number.

inline constexpr std::string_view kServiceUserauth = "ssh-userauth";
inline constexpr std::string_view kServiceConnection = "ssh-connection";
inline constexpr std::string_view kMethodNone = "none";
inline constexpr std::string_view kMethodPublicKey = "publickey";

Bytes serviceRequestMessage(std::string_view service);
Bytes serviceAcceptMessage(std::string_view service);
// The service name of a SERVICE_REQUEST or SERVICE_ACCEPT (`number` says which).
runtime::Result<std::string> parseServiceMessage(ByteView payload, std::uint8_t number);

// A USERAUTH_REQUEST. For "publickey": whether it is signed, the algorithm, the key blob
// and the signature (empty unless signed).
struct UserauthRequest {
  std::string user;
  std::string service;
  std::string method;
  bool signedRequest = false;
  std::string algorithm;
  Bytes keyBlob;
  Bytes signature;
};

Bytes noneRequestMessage(std::string_view user, std::string_view service);
// What a public-key request signs: the session identifier, then the request's own fields
// up to the key blob (RFC 4252 section 7).
Bytes publicKeySignedData(ByteView sessionId, std::string_view user, std::string_view service,
                          std::string_view algorithm, ByteView keyBlob);
// A signed public-key request; `signature` is the SSH signature encoding.
Bytes publicKeyRequestMessage(std::string_view user, std::string_view service, std::string_view algorithm,
                              ByteView keyBlob, ByteView signature);
// The request's fields for any method; the method-specific ones only for "none" and
// "publickey" (other methods keep only user, service and method).
runtime::Result<UserauthRequest> parseUserauthRequest(ByteView payload);

struct UserauthFailure {
  std::vector<std::string> methods;
  bool partialSuccess = false;
};

Bytes userauthFailureMessage(const std::vector<std::string>& methods, bool partialSuccess);
runtime::Result<UserauthFailure> parseUserauthFailure(ByteView payload);
Bytes userauthSuccessMessage();
Bytes userauthBannerMessage(std::string_view text);
Bytes userauthPkOkMessage(std::string_view algorithm, ByteView keyBlob);

}  // namespace korvel::ssh

#pragma once

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/result.h"
#include "lib/ssh/public_key.h"
#include "lib/ssh/signer.h"
#include "native/draxo/sshcarrier/settings/ssh_port_fallback.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvel::core::draxo {

// Opens the TCP connection of a carrier: (token, network "tcp", "host:port").
using SSHDialFunc = std::function<asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>>(
    runtime::CancelToken, std::string, std::string)>;
// Told the outcome of each address tried; no error for success.
using SSHAddressResultFunc = std::function<void(const std::string& address, const runtime::Error& err)>;

// The SSH settings of one node address pair.
struct SSHConfig {
  // The primary address: host, a colon and the port (an IPv6 host in square brackets).
  std::string Address;
  // The node's IPv6 address with the same port, or empty.
  std::string AlternateAddress;
  std::string User;
  // The device key; signs the public-key authentication.
  std::shared_ptr<ssh::Signer> Signer;
  // The only host key accepted (the SSH client compares wire encodings).
  ssh::PublicKey HostKey;
  // Host key algorithms to offer; empty offers all that the SSH client supports.
  std::vector<std::string> HostKeyAlgorithms;
  // Opens the TCP connection; none means the default dialler (10 s connect time-out,
  // TCP keep-alive 30 s).
  SSHDialFunc DialContext;
  SSHAddressResultFunc AddressResult;
  // Ask for pipelined public-key authentication.
  bool PipelinedAuth = false;
  std::shared_ptr<PortFallback> Fallback;
};

// The settings of one endpoint: the host key parsed already, its algorithms chosen, the
// addresses joined. The dialler, address reports, pipelining and port fallback are left
// for the caller. Errors: PolicyDenied when the key type is no usable host key algorithm.
runtime::Result<SSHConfig> endpointSSHConfig(const std::string& host, const std::string& ipv6, std::uint16_t port,
                                             const std::string& user, const ssh::PublicKey& hostKey,
                                             std::shared_ptr<ssh::Signer> signer);

}  // namespace korvel::core::draxo

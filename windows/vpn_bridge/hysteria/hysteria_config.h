#pragma once

// What the bridge reads of Hysteria's texts: the server's host in the client YAML, and the
// local SOCKS5 listener in HysteriaStart's answer.
//
//   ReadYamlServerHost("server: vpn.example:443\nauth: x\n") == "vpn.example"
//   ParseStartReply("OK 127.0.0.1:40123").port == 40123

#include <optional>
#include <string>
#include <string_view>

namespace korvel::runner::hysteria {

// The value of the top-level key "server" exactly (a line that starts "server:"; a longer
// key such as "dnsserver:" or an indented one is another key), trimmed of blanks, tabs and
// CRs, without its last ":port". Quotes and brackets stay. Empty when there is none.
std::string ReadYamlServerHost(std::string_view config);

struct StartReply {
  enum class Kind { ok, unparsable, failed };
  Kind kind = Kind::failed;
  int port = 0;             // ok
  std::string listener;     // ok: the address after "OK "
  std::string error;        // failed: the text after "ERR ", or the whole reply
};

// "OK <host>:<port>" with a port of at least 1 (the last colon counts); "ERR <text>";
// anything else, also no reply (the empty text), is a failure with the whole reply.
StartReply ParseStartReply(const std::string& reply);

}  // namespace korvel::runner::hysteria

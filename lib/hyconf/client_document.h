#pragma once

// A Hysteria client configuration (the client YAML) read as far as its top-level keys, so that
// the app's check and the runner, which hands the text to the client library with the
// runner's rights, agree on what the library will be asked to do.
//
//   const auto doc = readClientDocument("server: vpn.test:443\nauth: pw\nsocks5:\n  listen: 0.0.0.0:1080\n");
//   doc->entries[2].key == "socks5";   doc->entries[2].use == KeyUse::localListener
//   withoutLocalListeners(text, *doc) == "server: vpn.test:443\nauth: pw\n"
//
// Only the plain shape of a client document is read; anything else is refused, so that no
// other reading of the text can find a key this one did not see:
// - Lines end at a line feed, a carriage return or both. A leading byte order mark is
//   skipped. A NUL, an invalid UTF-8 sequence, and the characters that some YAML readers take
//   as line ends (U+0085, U+2028, U+2029) are refused.
// - Blank lines and comment lines ("#" after any spaces) count for nothing. A line that
//   starts with a tab is refused (YAML forbids tabs in indentation).
// - A line that starts with a space continues the entry above it (its nested block); there
//   must be one.
// - Any other line is an entry of the top-level mapping: a key of ASCII letters and digits,
//   any spaces, ":", and then the end of the line, a space or a tab. The key is compared in
//   any letter case (the library reads keys so), may stand only once, and must be a client
//   key: "server", "auth", "tls", "transport", "obfs", "quic", "bandwidth", "fastOpen",
//   "lazy", or one of the local listeners "socks5", "http", "tcpForwarding",
//   "udpForwarding". Every other key is refused: "tun", "tcpTProxy", "udpTProxy",
//   "tcpRedirect" (they open listeners or adapters the runner does not run) and any key the
//   client has not.
// - "server" must be there with a value on its own line.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::hyconf {

// The largest client document read.
inline constexpr std::size_t kMaxTextBytes = 1 << 20;

enum class KeyUse {
  connection,     // how to reach and talk to the server
  localListener,  // a listener of the client's own on this machine
};

struct Entry {
  std::string key;  // lower-cased
  KeyUse use = KeyUse::connection;
  // The text after the colon on the key's line, trimmed of spaces and tabs; may be empty.
  std::string_view value;
  // The entry's bytes in the text: its key line through the line before the next entry.
  std::size_t begin = 0;
  std::size_t end = 0;
};

struct ClientDocument {
  std::vector<Entry> entries;  // in the order of the text

  const Entry* find(std::string_view key) const;
};

// The entries of a client document, which must outlive the result; nullopt for anything that
// is not a client document (the rules above) or is longer than kMaxTextBytes.
std::optional<ClientDocument> readClientDocument(std::string_view text);

// The text without the entries of its local listeners: the runner has the library open its
// one listener on the address it chooses.
std::string withoutLocalListeners(std::string_view text, const ClientDocument& document);

}  // namespace korvel::hyconf

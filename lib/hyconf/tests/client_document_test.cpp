/*
 * Checks which texts readClientDocument accepts and what withoutLocalListeners leaves of them.
 * Both tests build on one valid document and append to it, so a refusal can be put down to the
 * part that was added.
 */
#include <gtest/gtest.h>

#include <string>

#include "lib/hyconf/client_document.h"

namespace korvel::hyconf {
namespace {

// Holds a comment, a nested block, a blank line and a flow value. It ends in a line feed so that a
// case can append a new top-level line directly.
constexpr char kClient[] =
    "# exported client\n"
    "server: vpn.test:443\n"
    "auth: secret\n"
    "tls:\n"
    "  sni: vpn.test\n"
    "  insecure: false\n"
    "\n"
    "bandwidth: {up: 20 mbps, down: 100 mbps}\n";

TEST(HysteriaClientDocument, WhichDocumentsAreClientDocuments) {
  const std::string client = kClient;
  struct Case {
    const char* name;
    std::string text;
    bool read;
  };
  // The NUL case gives its length of 9 because a string built from the pointer alone would stop at
  // the leading NUL and add nothing. In the U+2028 case the reader's own line splitting would see
  // a single "lazy" line and miss the "tun" key that another reader may find, hence the refusal.
  // The last case is well formed but 22 bytes over the limit: 21 for the server line, 1 for the
  // "#", then kMaxTextBytes of filler.
  const Case cases[] = {
      {"a client document", client, true},
      {"the least one", "server: vpn.test:443", true},
      {"keys in any case, a blank before the colon, CR line ends",
       "SERVER : vpn.test:443\r\nFastOpen: true\rLAZY:\ttrue\r\n", true},
      {"a byte order mark", "\xEF\xBB\xBF" + client, true},
      {"local listeners", client + "socks5:\n  listen: 0.0.0.0:1080\nhttp:\n  listen: 0.0.0.0:8080\n", true},
      {"forwarding", client + "tcpForwarding:\n  - listen: 0.0.0.0:22\n    remote: a:22\nudpForwarding: []\n", true},
      {"no server", "auth: secret\n", false},
      {"a server without a value on its line", "server:\n  vpn.test:443\n", false},
      {"empty", "", false},
      {"a TUN adapter", client + "tun:\n  name: hy\n", false},
      {"a transparent proxy", client + "tcpTProxy:\n  listen: :2500\n", false},
      {"UDP transparent proxy in capitals", client + "UDPTPROXY:\n  listen: :2500\n", false},
      {"a redirect listener", client + "tcpRedirect:\n  listen: :3500\n", false},
      {"a key the client has not", client + "exec: calc.exe\n", false},
      {"a key given twice, in another case", client + "Server: other.test:443\n", false},
      {"a quoted key", client + "\"tun\": {}\n", false},
      {"a complex key", client + "? tun\n: {}\n", false},
      {"a merge key", client + "<<: *base\n", false},
      {"a second document", client + "---\ntun: {}\n", false},
      {"a flow mapping", "{server: vpn.test:443, tun: {}}", false},
      {"an indented document", "  server: vpn.test:443\n  tun: {}\n", false},
      {"a tab before a key", client + "\ttun: {}\n", false},
      {"a key glued to its value", "server:vpn.test:443\n", false},
      {"a line end YAML 1.1 knows", client + "lazy: true\xE2\x80\xA8tun: {}\n", false},
      {"a next-line character", client + "lazy: true\xC2\x85tun: {}\n", false},
      {"a NUL", client + std::string("\0tun: {}\n", 9), false},
      {"invalid UTF-8", client + "auth2\xFF: x\n", false},
      {"a share link", "hysteria2://secret@vpn.test:443/?sni=vpn.test", false},
      {"too long", "server: vpn.test:443\n#" + std::string(kMaxTextBytes, 'x'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(readClientDocument(c.text).has_value(), c.read) << c.name;
}

TEST(HysteriaClientDocument, TheLocalListenersAreCutOutWithTheirBlocks) {
  // The listeners stand before and after "quic", which must survive. They cover a nested block
  // with a comment inside, a one-line value ending in CR LF, and a last entry that runs to the end
  // of the text. The string is kept in a variable because the document's values are views into it.
  const std::string text = std::string(kClient) +
                           "socks5:\n"
                           "  listen: 0.0.0.0:1080\n"
                           "  # no credentials\n"
                           "quic:\n"
                           "  initStreamReceiveWindow: 8388608\n"
                           "HTTP: {listen: 0.0.0.0:8080}\r\n"
                           "tcpForwarding:\n"
                           "  - listen: 0.0.0.0:6600\n"
                           "    remote: 127.0.0.1:6600\n";
  const auto document = readClientDocument(text);
  ASSERT_TRUE(document);
  ASSERT_NE(document->find("server"), nullptr);
  EXPECT_EQ(document->find("server")->value, "vpn.test:443");
  // The text says "HTTP"; the entry is found under its lowered key.
  EXPECT_EQ(document->find("http")->use, KeyUse::localListener);
  EXPECT_EQ(withoutLocalListeners(text, *document),
            std::string(kClient) + "quic:\n  initStreamReceiveWindow: 8388608\n");
  const auto plain = readClientDocument(kClient);
  ASSERT_TRUE(plain);
  // Without listeners the text comes back byte for byte, including the comment above the first
  // key.
  EXPECT_EQ(withoutLocalListeners(kClient, *plain), kClient);
}

}  // namespace
}  // namespace korvel::hyconf

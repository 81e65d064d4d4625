#pragma once

// The Xray document as the runner writes it for xray.exe, which runs with the runner's
// rights: whatever the document asks, the engine listens on loopback only and writes no file
// that the runner did not choose.
//
//   ConfineXrayConfig(R"({"inbounds": [{"listen": "0.0.0.0", "port": 1080, "protocol": "socks"}],
//                        "log": {"access": "C:\\Windows\\x.dll", "loglevel": "info"}})", 1 << 20)
//     == R"({"inbounds":[{"port":1080,"protocol":"socks","listen":"127.0.0.1"}],"log":{"loglevel":"info"}})"
//
// - Every inbound listens on 127.0.0.1, also one that names no address (the engine's own
//   default is every interface) or a socket path.
// - "log.access" and "log.error" go: the engine then writes its log lines to its output.
// - "api" and "metrics" go: they open listeners of their own, and the api's services would
//   let any caller add inbounds.
// - "masterKeyLog" goes wherever it stands: it writes the TLS session secrets to a file.
//
// The engine matches member names in any letter case (as Go's JSON decoder does, which also
// folds "ſ" to "s" and "K" to "k"), so the names are matched the same way here. The result is
// the compact form of the confined document; comments and duplicate members, which the
// engine's own reader would take differently, are refused by the bounded reader before.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::runner::xray {

inline constexpr char kLoopbackListen[] = "127.0.0.1";

// nullopt: longer than `maxBytes` or not a JSON object.
std::optional<std::string> ConfineXrayConfig(std::string_view config, std::size_t maxBytes);

}  // namespace korvel::runner::xray

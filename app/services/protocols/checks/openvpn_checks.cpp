// OpenVPN profiles (kinds openvpn and softether): the safe profile rule, the SoftEther
// profile lookup, the MTU lines added before a profile is handed out, and the text of an
// artefact's verified bytes.
//
// A safe profile is a plain client profile that keeps every key inline and asks for no
// credentials: only the directives listed below, each in its allowed argument form. The
// profile is read as openvpn reads it (openvpn_profile_reader.h), so what the rule passes
// is what openvpn runs: names in openvpn's own case, words unquoted as openvpn unquotes
// them, and a block ended only by its exact close tag.

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "app/services/protocols/checks/openvpn_profile_reader.h"
#include "app/services/protocols/checks/wireguard_text.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"
#include "lib/text/utf8.h"

namespace korvel::app {
namespace {

constexpr std::array<std::string_view, 6> kInlineBlocks{"ca", "cert", "key", "tls-auth", "tls-crypt", "tls-crypt-v2"};

constexpr std::array<std::string_view, 9> kTransports{"udp",        "udp4",        "udp6",       "tcp",        "tcp4",
                                                      "tcp6",       "tcp-client",  "tcp4-client", "tcp6-client"};

constexpr std::array<std::string_view, 82> kAllowedDirectives{
    "allow-compression", "auth", "auth-nocache", "auth-retry", "bind", "block-outside-dns", "cipher", "client",
    "comp-lzo", "compress", "connect-retry", "connect-retry-max", "connect-timeout", "data-ciphers",
    "data-ciphers-fallback", "dev", "dev-type", "dhcp-option", "explicit-exit-notify", "fast-io", "float", "fragment",
    "hand-window", "ifconfig-nowarn", "ignore-unknown-option", "inactive", "key-direction", "keepalive", "link-mtu",
    "lport", "machine-readable-output", "mssfix", "mute", "mute-replay-warnings", "ncp-ciphers", "nobind",
    "ns-cert-type", "passtos", "peer-fingerprint", "persist-key", "persist-tun", "ping", "ping-exit", "ping-restart",
    "ping-timer-rem", "proto", "proto-force", "pull", "pull-filter", "push-peer-info", "rcvbuf", "redirect-gateway",
    "redirect-private", "register-dns", "remote", "remote-cert-tls", "remote-random", "reneg-sec", "replay-window",
    "resolv-retry", "route", "route-ipv6", "route-noexec", "route-nopull", "server-poll-timeout", "setenv", "sndbuf",
    "tcp-nodelay", "tls-cipher", "tls-ciphersuites", "tls-client", "tls-exit", "tls-timeout", "tls-version-max",
    "tls-version-min", "topology", "tran-window", "tun-mtu", "tun-mtu-extra", "verb", "verify-x509-name",
    "windows-driver"};

constexpr std::array<std::string_view, 22> kNoArgumentDirectives{
    "auth-nocache", "block-outside-dns", "client", "fast-io", "float", "ifconfig-nowarn", "machine-readable-output",
    "mute-replay-warnings", "nobind", "passtos", "persist-key", "persist-tun", "ping-timer-rem", "pull",
    "push-peer-info", "register-dns", "remote-random", "route-noexec", "route-nopull", "tcp-nodelay", "tls-client",
    "tls-exit"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

bool isTransport(std::string_view word) { return among(kTransports, text::unicodeTrimmedAsciiLower(word)); }

// "tun" or "tap", optionally followed by digits, in any letter case.
bool isDeviceName(std::string_view name) {
  const std::string lowered = text::asciiLower(name);
  if (!lowered.starts_with("tun") && !lowered.starts_with("tap")) return false;
  return std::all_of(lowered.begin() + 3, lowered.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The name of a line that opens an inline block: "<name>" alone on the line (blanks around
// it allowed), the name written as openvpn knows it, in small letters.
std::optional<std::string> blockOpening(std::string_view line) {
  const std::string_view trimmed = text::trim(line);
  if (trimmed.size() < 3 || trimmed.front() != '<' || trimmed.back() != '>') return std::nullopt;
  const std::string_view name = trimmed.substr(1, trimmed.size() - 2);
  return among(kInlineBlocks, name) ? std::optional<std::string>(name) : std::nullopt;
}

struct ProfileFacts {
  std::optional<std::string> openBlock;
  std::set<std::string> blocksSeen;
  bool client = false;
  bool device = false;
  bool server = false;
};

// Whether the words of one directive line may stand in a safe profile; notes what they
// establish. openvpn knows its directives in small letters only, with or without one
// leading "--".
bool acceptDirective(const std::vector<std::string>& words, ProfileFacts& facts) {
  std::string_view directive = words.front();
  if (directive.starts_with("--")) directive.remove_prefix(2);
  const std::vector<std::string_view> args(words.begin() + 1, words.end());
  const auto lower = [&](std::size_t i) { return text::asciiLower(args[i]); };

  if (among(kInlineBlocks, directive)) {
    if (directive == "tls-auth") {
      return (args.size() == 1 || args.size() == 2) && lower(0) == "[inline]" &&
             (args.size() == 1 || args[1] == "0" || args[1] == "1");
    }
    return args.size() == 1 && lower(0) == "[inline]";
  }
  if (directive == "auth-user-pass" || !among(kAllowedDirectives, directive)) return false;
  if (among(kNoArgumentDirectives, directive)) {
    if (!args.empty()) return false;
    if (directive == "client" || directive == "tls-client") facts.client = true;
    return true;
  }
  if (directive == "dev") {
    if (args.size() != 1 || !isDeviceName(args[0])) return false;
    facts.device = true;
    return true;
  }
  if (directive == "dev-type") return args.size() == 1 && (lower(0) == "tun" || lower(0) == "tap");
  if (directive == "proto" || directive == "proto-force") return args.size() == 1 && isTransport(args[0]);
  if (directive == "remote") {
    if (args.size() < 2 || args.size() > 3 || !VPNProtocolFactory::_isValidHost(args[0])) return false;
    const std::optional<std::int64_t> port = VPNProtocolFactory::_parseInteger(args[1]);
    if (!port || *port < 1 || *port > 65535 || (args.size() == 3 && !isTransport(args[2]))) return false;
    facts.server = true;
    return true;
  }
  if (directive == "remote-cert-tls" || directive == "ns-cert-type") return args.size() == 1 && lower(0) == "server";
  if (directive == "key-direction") return args.size() == 1 && (args[0] == "0" || args[0] == "1");
  if (directive == "ignore-unknown-option") return args.size() == 1 && lower(0) == "block-outside-dns";
  if (directive == "setenv") {
    return args.size() == 2 && ((lower(0) == "opt" && lower(1) == "block-outside-dns") ||
                                (args[0] == "FORWARD_COMPATIBLE" && args[1] == "1"));
  }
  if (directive == "comp-lzo") return args.size() <= 1;
  return !args.empty();
}

}  // namespace

bool VPNProtocolFactory::_isValidSafeOpenVpnProfile(MaybeText text) {
  if (_isBlank(text)) return false;
  const auto lines = openvpn_profile::lines(*text);
  if (!lines) return false;
  ProfileFacts facts;
  for (const std::string_view line : *lines) {
    if (facts.openBlock) {
      switch (openvpn_profile::blockLine(line, *facts.openBlock)) {
        case openvpn_profile::BlockLine::content:
          continue;
        case openvpn_profile::BlockLine::end:
          facts.openBlock.reset();
          continue;
        case openvpn_profile::BlockLine::refused:
          return false;
      }
    }
    const auto words = openvpn_profile::words(line);
    if (!words) return false;
    if (words->empty()) continue;
    // openvpn opens a block on any line that is one word in angle brackets, quoted or not;
    // the rule allows only the plain form of its own block names, each once. Any other line
    // starting with "<" (a close tag among them) is refused.
    if (words->front().starts_with('<')) {
      const std::optional<std::string> name = blockOpening(line);
      if (!name || !facts.blocksSeen.insert(*name).second) return false;
      facts.openBlock = *name;
      continue;
    }
    if (!acceptDirective(*words, facts)) return false;
  }
  return !facts.openBlock && facts.client && facts.device && facts.server;
}

std::optional<std::string> VPNProtocolFactory::_artifactText(const std::optional<ProtocolArtifact>& artifact) {
  if (!artifact) return std::nullopt;
  const std::optional<crypto::Bytes> bytes = artifact->verifiedBytes();
  if (!bytes) return std::nullopt;
  const std::string_view decoded(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!text::isValidUtf8(decoded)) return std::nullopt;
  return std::string(text::trimUnicodeSpace(decoded));
}

std::optional<std::string> VPNProtocolFactory::_validatedSoftEtherProfile(const ServiceProtocol& entry) {
  if (entry.effectiveClientProtocol() != "openvpn" || entry.effectiveServerImplementation() != "softether") {
    return std::nullopt;
  }
  for (const ProtocolArtifact& artifact : entry.exportableArtifacts()) {
    if (!artifact.kind().ends_with("_ovpn")) continue;
    std::optional<std::string> profile = _artifactText(artifact);
    if (profile && _isValidSafeOpenVpnProfile(*profile)) return profile;
  }
  return std::nullopt;
}

std::string VPNProtocolFactory::applyMobileSafeOpenVpnMtu(std::string profile) {
  bool hasMtu = false;
  bool hasMss = false;
  std::optional<std::string> block;
  wireguard_text::forEachLine(profile, [&](std::string_view raw) {
    const std::string_view line = text::trimUnicodeSpace(raw);
    if (line.empty()) return;
    if (block) {
      if (line == "</" + *block + ">") block.reset();
      return;
    }
    if (line.front() == '<' && line.back() == '>' && !line.starts_with("</")) {
      block = std::string(text::trimUnicodeSpace(line.substr(1, line.size() - 2)));
      return;
    }
    if (line.front() == '#' || line.front() == ';') return;
    const std::string first = text::asciiLower(text::splitAtUnicodeSpace(line).front());
    if (first == "tun-mtu") hasMtu = true;
    if (first == "mssfix") hasMss = true;
  });
  if (hasMtu && hasMss) return profile;
  std::vector<std::string> missing;
  if (!hasMtu) missing.emplace_back("tun-mtu 1300");
  if (!hasMss) missing.emplace_back("mssfix 1300");
  if (!profile.ends_with('\n')) profile.push_back('\n');
  for (std::size_t i = 0; i < missing.size(); ++i) profile.append(i == 0 ? "" : "\n").append(missing[i]);
  profile.push_back('\n');
  return profile;
}

}  // namespace korvel::app

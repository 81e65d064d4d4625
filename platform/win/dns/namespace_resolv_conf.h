#pragma once

// The resolv.conf that belongs to the network namespace the calling thread runs in, and only
// that: in a namespace that `ip netns` named (/run/netns/NAME), /etc/resolv.conf where it is
// that namespace's own file (/etc/netns/NAME/resolv.conf, which `ip netns exec` mounts
// there); in the namespace of the system's first process, /etc/resolv.conf. Any other
// namespace reads the machine's file, or one it cannot be told apart from: it has none, as
// changing the file would change the lookups of every other namespace.
//
//   if (const auto file = namespaceResolvConf()) use(*file);

#include <filesystem>
#include <optional>
#include <string>

namespace korvel::platform::win {

// At most this many named namespaces are looked through.
inline constexpr int kMaxNamedNamespaces = 4096;

// The name `ip netns` gave the calling thread's network namespace; "" for the system's first
// namespace; none for any other.
std::optional<std::string> namespaceName(const std::filesystem::path& namedNamespaces = "/run/netns");

std::optional<std::filesystem::path> namespaceResolvConf(const std::filesystem::path& namedNamespaces = "/run/netns",
                                                         const std::filesystem::path& namespaceFiles = "/etc/netns");

}  // namespace korvel::platform::win

#pragma once

// Where the connection check sends its outside probes. Every one is a setting with the
// product's default, changed by the environment (a test world points them at its own peers):
//
//   KORVEL_CHECK_PUBLIC_DNS_HOSTS   comma-separated public host names the DNS step resolves
//                                   (default: three sites of large outside operators)
//   KORVEL_CHECK_TRACE_HOSTS        comma-separated hosts (names or addresses, "host:port"
//                                   allowed) that answer the exit trace path (default: two
//                                   addresses of one public DNS provider)
//   KORVEL_CHECK_TRACE_SCHEME       "https" (default) or "http"
//
//   ConnectionCheckSettings s = ConnectionCheckSettings::fromEnvironment();
//   for (const std::string& url : s.traceUrls()) ...   // "https://1.1.1.1/cdn-cgi/trace"

#include <string>
#include <vector>

namespace korvel::app {

struct ConnectionCheckSettings {
  static constexpr const char* kTracePath = "/cdn-cgi/trace";
  static constexpr const char* kPublicDnsHostsVariable = "KORVEL_CHECK_PUBLIC_DNS_HOSTS";
  static constexpr const char* kTraceHostsVariable = "KORVEL_CHECK_TRACE_HOSTS";
  static constexpr const char* kTraceSchemeVariable = "KORVEL_CHECK_TRACE_SCHEME";

  std::vector<std::string> publicDnsHosts = {"www.google.com", "www.microsoft.com", "www.apple.com"};
  std::vector<std::string> traceHosts = {"1.1.1.1", "1.0.0.1"};
  std::string traceScheme = "https";

  // scheme + "://" + host + the trace path, one per trace host.
  std::vector<std::string> traceUrls() const;

  // The defaults with what the environment sets; an empty or malformed value keeps the default.
  static ConnectionCheckSettings fromEnvironment();
};

}  // namespace korvel::app

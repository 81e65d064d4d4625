#pragma once

// ReceivedRequest: one request the test backend received, as the tests read it back.

#include <string>
#include <utility>
#include <vector>

namespace korvel::testing::backend {

enum class ServerRole { main, mirror };

struct ReceivedRequest {
  ServerRole server = ServerRole::main;
  std::string method;
  std::string path;   // as received, without the query
  std::string route;  // with the base path taken off
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
  std::string body;
  int remotePort = 0;

  // The first value of a header (case-insensitive), or "".
  std::string header(const std::string& name) const;
  // The first value of a query parameter, or "".
  std::string queryValue(const std::string& name) const;
  bool hasQuery(const std::string& name) const;
};

}  // namespace korvel::testing::backend

#pragma once

// NopayDohServer: a loopback DNS-over-HTTPS resolver of the JSON kind, answering the TXT
// records a test sets, such as the door record (one string of door host names separated by
// commas and blanks).
//
//   GET <path>?name=<record name>&type=TXT   (paths "/resolve" and "/dns-query"; header
//                                            "Accept: application/dns-json")
//   -> 200 {"Status": 0, "TC": false, "RD": true, "RA": true, "AD": false, "CD": false,
//           "Question": [{"name": "<name>.", "type": 16}],
//           "Answer": [{"name": "<name>.", "type": 16, "TTL": 300, "data": "\"a, b\""}]}
//      "Status" 3 (no such name) without "Answer" for a name without records; 0 without
//      "Answer" for another type; 400 without a name; 404 for other paths.
//
// Names compare without case and without a final dot. Each TXT record is a list of
// strings, written in "data" each inside double quotes, separated by a blank. Fault
// switches: failWith (an HTTP status with a non-JSON body), answerStatus (another DNS
// "Status", e.g. 2), delay. Every host and port is a setting; thread-safe.

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testing/backend/nopay/https_listener.h"

namespace korvel::testing::backend {

class NopayDohServer {
 public:
  struct Settings {
    std::string bindAddress = "127.0.0.1";
    int port = 0;
    // The resolver's certificate (a leaf of the backend's authority for the resolver's
    // names, or a self-signed one).
    KeyPair certificate;
    std::vector<std::string> paths = {"/resolve", "/dns-query"};
  };

  // Throws BackendError when it cannot listen.
  explicit NopayDohServer(Settings settings);

  int port() const { return _listener->port(); }
  const std::string& address() const { return _listener->address(); }

  // The TXT records of a name (each a list of strings); empty: the name has none.
  void setTxt(const std::string& name, std::vector<std::vector<std::string>> records);
  // The door record's one string: the hosts joined with ", ".
  static std::string doorTxt(const std::vector<std::string>& hosts);
  // Every query answered with this HTTP status and a body that is no JSON; 0: served.
  void failWith(int httpStatus);
  // Every query answered 200 with this DNS "Status" and no records; -1: served.
  void answerStatus(int dnsStatus);
  void setDelay(std::chrono::milliseconds delay);
  // Queries received, as "<path>?name=<name>&type=<type>".
  std::vector<std::string> queries() const;

 private:
  NopayHttpReply answer(const NopayHttpExchange& in);

  Settings _settings;
  mutable std::mutex _mutex;
  std::map<std::string, std::vector<std::vector<std::string>>> _records;  // by normalised name
  int _failStatus = 0;
  int _dnsStatus = -1;
  std::chrono::milliseconds _delay{0};
  std::vector<std::string> _queries;
  std::unique_ptr<NopayHttpsListener> _listener;
};

}  // namespace korvel::testing::backend

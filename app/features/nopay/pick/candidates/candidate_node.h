#pragma once

// CandidateNode: what every node the start answer offers carries, whether it is a single
// route's candidate or a pair route's entry: its id, its address and where it stands. Read
// leniently: a member of the wrong kind counts as absent and keeps its default; "cid" and
// "host" must be non-empty texts, else the whole start answer fails.
//
//   node.readNode(item);        // throws NopayFormatException
//   node.port;                  // 22 without "port"; 2500.7 reads as 2500
//   node.writeNode(out);        // the same keys, in the order they are read

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

struct CandidateNode {
  std::string cid;
  std::string label;
  std::string host;
  int port = 22;
  std::string country;
  std::string countryName;
  std::string cityName;
  std::string region;
  std::optional<std::int64_t> rttHintMs;

  // Reads the shared members of `object` into this node.
  void readNode(const json::Json& object);
  // Writes the shared members into the object `out`, "rtt_hint_ms" as null when unset.
  void writeNode(json::Json& out) const;

  friend bool operator==(const CandidateNode&, const CandidateNode&) = default;
};

}  // namespace korvel::app

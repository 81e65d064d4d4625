#pragma once

// The request lines korvel_control sends, made from what a person typed, and what it reads
// of a reply line.
//
//   "version"                          -> {"id":"1","method":"version"}
//   connect {"service":"Berlin"}       -> {"id":"2","method":"connect","params":{"service":"Berlin"}}
//   {"id":"x","method":"status"}       -> sent as it is (an id is added when it has none)
//   anything else starting with { or [ -> sent as it is, answered without an id

#include <optional>
#include <string>
#include <string_view>

namespace korvel::testing {

struct ControlRequest {
  // The id its reply carries; empty when the reply has none.
  std::string id;
  std::string line;
  // The method asked for; empty when the line is no JSON object or names none.
  std::string method;
};

// None with `failure` set when the text is neither a request nor a method name.
std::optional<ControlRequest> makeControlRequest(std::string_view text, int sequence, std::string& failure);

struct ControlReply {
  std::string id;
  bool ok = false;
  bool event = false;
};

// None when the line is not a JSON object.
std::optional<ControlReply> readControlReply(std::string_view line);

}  // namespace korvel::testing

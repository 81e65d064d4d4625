#pragma once

// CliRequest: one request line of the control channel, {"id", "method", "params"}, with the
// getters that read its parameters leniently (a value of the wrong kind counts as absent).
//
//   std::optional<CliRequest> r = CliRequest::tryParse(line);    // none: not a JSON object
//   std::optional<std::string> service = r->optionalString("service");

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json/json.h"

namespace korvel::app {

class CliRequest {
 public:
  CliRequest(std::string id, std::string method, json::Json params);

  // The trimmed line parsed as a JSON object; none for an empty line, a parse error or a
  // value that is not an object. "id" and "method" are taken in their text form, "params"
  // only when it is an object.
  static std::optional<CliRequest> tryParse(std::string_view line);

  const std::string& id() const { return _id; }
  const std::string& method() const { return _method; }
  // Always an object (empty when the request had none).
  const json::Json& params() const { return _params; }

  bool has(std::string_view key) const;
  // Present, not null, its text form trimmed; an empty result is none.
  std::optional<std::string> optionalString(std::string_view key) const;
  // An integer as it is, another number truncated toward zero, anything else parsed from
  // its text form (decimal with optional sign and surrounding white space, or 0x hex).
  std::optional<std::int64_t> optionalInt(std::string_view key) const;
  // Only a JSON true or false.
  std::optional<bool> optionalBool(std::string_view key) const;
  // A JSON array's non-null elements as trimmed texts, empty ones skipped; else empty.
  std::vector<std::string> stringList(std::string_view key) const;

  // "CliRequest(id: 7, method: version, 0 param(s))".
  std::string toString() const;

 private:
  const json::Json* param(std::string_view key) const;

  std::string _id;
  std::string _method;
  json::Json _params;
};

// An integer in text: optional surrounding white space, optional sign, decimal digits or
// "0x" and hex digits; none when it does not fit 64 bits or does not parse.
std::optional<std::int64_t> cliParseInt(std::string_view text);

}  // namespace korvel::app

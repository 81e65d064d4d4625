#pragma once

// Decoding the members of a protocol record from a document that the strict reader has
// already read. Each decoder takes the member's value, its key and the record's name for
// the message ("json: cannot decode string into the unsigned 16-bit member \"port\" of the
// profile endpoint"); a value of the wrong type fails and leaves the destination as it was.
// Null elements of a list decode to the element's zero value.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json/json.h"
#include "lib/runtime/error.h"

namespace korvel::core::draxo {

runtime::Error memberTypeError(const json::Json& value, std::string_view want, std::string_view key,
                               std::string_view record);

runtime::Error decodeMember(const json::Json& value, std::string_view key, std::string_view record,
                            std::string& out);
runtime::Error decodeMember(const json::Json& value, std::string_view key, std::string_view record, bool& out);
runtime::Error decodeMember(const json::Json& value, std::string_view key, std::string_view record,
                            std::uint16_t& out);
runtime::Error decodeMember(const json::Json& value, std::string_view key, std::string_view record,
                            std::uint32_t& out);
runtime::Error decodeMember(const json::Json& value, std::string_view key, std::string_view record,
                            std::int64_t& out);
runtime::Error decodeMember(const json::Json& value, std::string_view key, std::string_view record,
                            std::vector<std::string>& out);
runtime::Error decodeMember(const json::Json& value, std::string_view key, std::string_view record,
                            std::vector<std::int64_t>& out);

// The error of a document that is no object where a record is due (null is no error: the
// record keeps its zero values).
runtime::Error recordTypeError(const json::Json& value, std::string_view record);

}  // namespace korvel::core::draxo

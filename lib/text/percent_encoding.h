#pragma once

// Percent-encoding of URL components ("%XX" for a byte).
//
//   percentDecode("a%20b%2") == "a b%2"         // a broken escape stays as written
//   formDecode("a+b%2B") == "a b+"              // a form field: "+" is a space
//   percentEncodeComponent("a b/\xC3\xA9") == "a%20b%2F%C3%A9"

#include <string>
#include <string_view>

namespace korvel::text {

// Every "%" followed by two hexadecimal digits becomes its byte; anything else, a "%"
// without two digits after it included, stays as written. The result may be any bytes.
std::string percentDecode(std::string_view text);

// percentDecode for a field of a form-encoded query ("name=value&..."): "+" is a space.
std::string formDecode(std::string_view text);

// Every byte but the letters, the digits and - _ . ! ~ * ' ( ) as "%XX" in upper-case
// hexadecimal: a component that can stand anywhere in a path or a query.
std::string percentEncodeComponent(std::string_view text);

}  // namespace korvel::text

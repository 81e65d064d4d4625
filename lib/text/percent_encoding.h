#pragma once

// Percent-encoding of URL components ("%XX" for a byte).
//
//   percentDecode("a%20b%2") == "a b%2"         // a broken escape stays as written
//   formDecode("a+b%2B") == "a b+"              // a form field: "+" is a space
//   percentEncodeComponent("a b/\xC3\xA9") == "a%20b%2F%C3%A9"
//   queryFields("a=1&b=x%26y&&c") == {{"a", "1"}, {"b", "x&y"}, {"c", ""}}
//   formFields("q=a+b") == {{"q", "a b"}}
//   withQuery("/a?x=1", {{"b", "c d"}}) == "/a?x=1&b=c%20d"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::text {

// Every "%" followed by two hexadecimal digits becomes its byte; anything else, a "%"
// without two digits after it included, stays as written. The result may be any bytes.
std::string percentDecode(std::string_view text);

// percentDecode for a field of a form-encoded query ("name=value&..."): "+" is a space.
std::string formDecode(std::string_view text);

// Every byte but the letters, the digits and - _ . ! ~ * ' ( ) as "%XX" in upper-case
// hexadecimal: a component that can stand anywhere in a path or a query.
std::string percentEncodeComponent(std::string_view text);

// The fields of a URL's query ("name=value&..."), in their order, name and value each
// percent-decoded ("+" stays as written: links and share texts do not use the form rule). A
// field without "=" has an empty value; empty fields ("&&") are left out; a name given twice
// appears twice.
std::vector<std::pair<std::string, std::string>> queryFields(std::string_view query);
// queryFields with the form rule: "+" in a name or a value is a space.
std::vector<std::pair<std::string, std::string>> formFields(std::string_view query);

// The address with the fields appended to its query, name and value each percent-encoded
// as a component: after "?", or after "&" when the address already has a query.
std::string withQuery(std::string address, const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace korvel::text

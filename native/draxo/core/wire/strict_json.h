#pragma once

#include <cstddef>

#include "lib/crypto/bytes.h"
#include "lib/json/error.h"
#include "lib/json/json.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"

namespace korvel::core::draxo {

// How deep a value of an untrusted protocol document may sit (the top-level value is at
// depth 0; a container at this depth may only be empty).
inline constexpr std::size_t kStrictJSONMaxDepth = 16;

// The strict reading of an untrusted protocol document: valid UTF-8, one top-level value
// with only white space after it, nesting at most 16 deep, no key twice in an object
// (compared after unescaping) and every number an unsigned decimal integer of 32 bits.
// Broken strict rules are ErrProtocol (a refused number names its literal); syntax errors
// and a document that ends early come back as the JSON reader's own errors. The caller
// bounds the size of `data`.
runtime::Result<json::Json> strictDocument(crypto::ByteView data);

// The strict reader's refusal of a number beyond 0 to 4294967295 (or with a sign, fraction or
// exponent). It is also ErrProtocol: runtime::is() finds both through its text's wrapper.
const runtime::Error& ErrNumberRefused();

// Decoding a whole document into a JSON value: the document as it is.
runtime::Error decodeJson(const json::Json& document, json::Json& dst);

// Checks `data` by the strict rules and decodes it into `dst` through the decodeJson()
// overload for its type. Members that `dst` does not know are ignored.
template <class Record>
runtime::Error StrictJSON(crypto::ByteView data, Record& dst) {
  auto document = strictDocument(data);
  if (!document) return document.error();
  return decodeJson(*document, dst);
}

// The JSON reader's error as a runtime error (its message, and the offset in the input).
runtime::Error jsonReaderError(const json::Error& error);

}  // namespace korvel::core::draxo

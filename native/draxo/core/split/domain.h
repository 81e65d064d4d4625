#pragma once

// The domain entries of split rules and block rules: a plain name of two or more lower-case
// labels ("example.com"), or a leading wildcard over one or more labels ("*.example.com",
// "*.lan"), which stands for the same names as the entry without "*.". Names are not
// lower-cased here: an entry with an upper-case letter or a trailing dot is invalid.
//
//   NormalizeDomain("*.example.com");   // {"example.com", true}
//   NormalizeDomain("*.lan");           // {"lan", true}
//   NormalizeDomain("example.com");     // {"example.com", true}
//   NormalizeDomain("lan");             // {"lan", false}
//   NormalizeDomain("Example.com");     // {"Example.com", false}

#include <string>
#include <string_view>

namespace korvel::core::split {

struct NormalizedDomain {
  std::string name;  // the entry without its "*."; the text unchanged when not ok
  bool ok = false;
};

// A text longer than 253 characters is refused with an empty name.
NormalizedDomain NormalizeDomain(std::string_view s);

}  // namespace korvel::core::split

#pragma once

// Ids as path segments of API addresses. An id that came from the backend, a cache, a
// preference or a link goes into a path only when it is what an id may be: not empty, and
// without "/", "\", "?", "#", "%", a ".." or "." segment, a blank or a control character.
// Such an id is refused before any request is made; "encoded" ids are percent-encoded as
// one URI component instead (every byte but the unreserved ones).
//
//   idPathSegment("42") == "42"
//   idPathSegment("../account") == none
//   idPathSegment("a b", IdSegment::encoded) == "a%20b"
//   servicePath("42", "/entry-cities") == "/services/42/entry-cities"

#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

enum class IdSegment { unchanged, encoded };

// The id as a path segment, or none when it may not stand in a path as it is.
std::optional<std::string> idPathSegment(std::string_view id, IdSegment form = IdSegment::unchanged);

// "/services/" + the checked service id + tail; none when the id is refused.
std::optional<std::string> servicePath(std::string_view serviceId, std::string_view tail = {},
                                       IdSegment form = IdSegment::unchanged);

// The text of the failure of a refused id named `name`: "<name> is invalid", untranslated
// like the other argument checks ("service_id is required").
std::string invalidIdMessage(std::string_view name);

// The argument check of an id named `name` before any request: "<name> is required" for an
// empty id, invalidIdMessage(name) for one idPathSegment refuses in that form; none when it
// may go into a path.
std::optional<std::string> idArgumentRefusal(std::string_view id, std::string_view name,
                                             IdSegment form = IdSegment::unchanged);

}  // namespace korvel::app

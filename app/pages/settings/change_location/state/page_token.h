#pragma once

// PageToken: the identity of one catalogue load or one user action of the change-location
// page. Each load or action makes a new token and keeps it; a step that waited goes on only
// while the page's token is still the very one it made (compared by pointer), so a newer load
// or action makes every older one stop at its next check. Null: no load or action yet.

#include <memory>

namespace korvel::app {

struct PageTokenTag {};
using PageToken = std::shared_ptr<const PageTokenTag>;

inline PageToken makePageToken() { return std::make_shared<const PageTokenTag>(); }

}  // namespace korvel::app

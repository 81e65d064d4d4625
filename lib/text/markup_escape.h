#pragma once

// Plain text for a place that reads markup (XML, or the small markup subset that desktop
// notification bodies take): each of & < > " ' becomes its predefined entity, so a text
// shows as written and no tag or link in it takes effect. Every other byte stays.
//
//   markupEscaped(R"(<a href="x">it's</a> & more)")
//       == "&lt;a href=&quot;x&quot;&gt;it&apos;s&lt;/a&gt; &amp; more"

#include <string>
#include <string_view>

namespace korvel::text {

std::string markupEscaped(std::string_view text);

}  // namespace korvel::text

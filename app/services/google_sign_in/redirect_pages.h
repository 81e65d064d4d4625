#pragma once

// The pages the browser shows after the identity provider sent it back to the loopback
// listener: a small HTML document (title "KorvelVPN", a dark full-window background, one
// large centred symbol above one line of text) whose script closes the window 3 s later.

#include "app/services/google_sign_in/loopback_redirect_listener.h"

namespace korvel::app::redirect_pages {

inline constexpr const char* kSignedInText = "You can close this window and return to KorvelVPN.";
inline constexpr const char* kDeniedText = "Authorization denied.";
inline constexpr const char* kInvalidText = "This sign-in request is not valid. Return to KorvelVPN and try again.";

// 200: a green check mark and kSignedInText.
RedirectAnswer signedIn();
// 200: a red cross and kDeniedText.
RedirectAnswer denied();
// 400: a red cross and kInvalidText (a redirect that does not belong to the sign-in waiting).
RedirectAnswer invalidRequest();
// 404, plain text "Not found".
RedirectAnswer notFound();
// 405, plain text, "Allow: GET".
RedirectAnswer methodNotAllowed();

}  // namespace korvel::app::redirect_pages

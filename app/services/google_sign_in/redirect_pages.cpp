/*
 * Builds the fixed answers for the browser: HTML pages that share one template for the outcomes of
 * a sign-in, and short plain texts for requests that are not a usable redirect.
 */
#include "app/services/google_sign_in/redirect_pages.h"

#include <string>

namespace korvel::app::redirect_pages {

namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kPlain = "text/plain; charset=utf-8";

// The symbol and the text are constants of this file: nothing from the request is echoed.
std::string page(const char* symbol, const char* colour, const char* text) {
  // Symbol and text go in without escaping, which lets callers pass character references such as
  // "&#10003;" and means a text containing markup would be read as markup.
  return std::string("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>KorvelVPN</title>"
                     "<style>html,body{margin:0;height:100%;background:#101418;color:#e8eaed;"
                     "font-family:sans-serif}body{display:flex;flex-direction:column;align-items:center;"
                     "justify-content:center}.symbol{font-size:96px;line-height:1;color:") +
         colour + "}.text{margin-top:24px;font-size:20px}</style></head><body><div class=\"symbol\">" + symbol +
         "</div><div class=\"text\">" + text +
         "</div><script>setTimeout(function(){window.close();},3000);</script></body></html>\n";
}

}  // namespace

RedirectAnswer signedIn() { return {200, kHtml, page("&#10003;", "#34a853", kSignedInText)}; }

// A denial is a valid outcome of the redirect, so it is answered with 200 like a success.
RedirectAnswer denied() { return {200, kHtml, page("&#10007;", "#ea4335", kDeniedText)}; }

RedirectAnswer invalidRequest() { return {400, kHtml, page("&#10007;", "#ea4335", kInvalidText)}; }

RedirectAnswer notFound() { return {404, kPlain, "Not found"}; }

RedirectAnswer methodNotAllowed() { return {405, kPlain, "Method not allowed", {{"Allow", "GET"}}}; }

}  // namespace korvel::app::redirect_pages

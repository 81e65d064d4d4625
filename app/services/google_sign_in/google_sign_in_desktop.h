#pragma once

// GoogleSignInDesktop: the browser part of signing in with the identity provider. It opens
// the provider's authorization page in the user's browser with an authorization-code request
// protected by PKCE (S256) and a random "state", and takes the browser's redirect on a
// one-shot HTTP listener on 127.0.0.1 (LoopbackRedirectListener). The code it gives back is
// exchanged for the service's tokens by MyAPI::googleDesktopAuth.
//
//   GoogleSignInDesktop google(GoogleSignInSettings::current().clientId);
//   std::optional<GoogleSignInDesktopResult> r = co_await google.signIn();
//   if (r) co_await MyAPI::googleDesktopAuth(attempt, r->code, r->codeVerifier, r->redirectUri);
//
// The listener accepts only GET on "/" (the redirect URI has no path) and only a redirect
// that carries this sign-in's "state": a code or an error with another state (or none) gets
// an error page and the wait goes on, so another page or program on this computer cannot
// end or steer the sign-in. Requests with neither get 404 ("/favicon.ico"). The wait ends
// with the first code or error of the right state, or after kRedirectWait; the listener is
// closed with force on every path before signIn answers. Codes, verifiers and states never
// reach a log line. Runs on the app's event loop.

#include <optional>
#include <string>
#include <vector>

#include "app/services/google_sign_in/google_sign_in_settings.h"
#include "lib/crypto/random_source.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class LoopbackRedirectListener;

struct GoogleSignInDesktopResult {
  std::string code;
  std::string redirectUri;
  std::string codeVerifier;

  friend bool operator==(const GoogleSignInDesktopResult&, const GoogleSignInDesktopResult&) = default;
};

class GoogleSignInDesktop {
 public:
  static constexpr time::Duration kRedirectWait = std::chrono::seconds(180);
  static constexpr const char* kAuthorizationPath = "/o/oauth2/v2/auth";

  explicit GoogleSignInDesktop(std::string clientId,
                               std::vector<std::string> scopes = {"openid", "email", "profile"},
                               std::string authorizationBase = GoogleSignInSettings::current().authorizationBase,
                               crypto::RandomSource* random = nullptr);

  const std::string& clientId() const { return _clientId; }
  const std::vector<std::string>& scopes() const { return _scopes; }

  // The code, redirect URI and verifier of a redirect that carried a code; none when the
  // browser could not be opened, the user declined, the wait ran out or anything failed.
  // Never fails.
  toolkit::async::Future<std::optional<GoogleSignInDesktopResult>> signIn() const;

  // The authorization page's address for one sign-in.
  std::string authorizationUrl(const std::string& redirectUri, const std::string& codeChallenge,
                               const std::string& state) const;

  // 32 random bytes in base64url without "=": 43 characters.
  static std::string _generateCodeVerifier(crypto::RandomSource& random = crypto::defaultRandomSource());
  // base64url without "=" of the SHA-256 of the verifier's bytes: 43 characters.
  static std::string _generateCodeChallenge(const std::string& verifier);
  // 32 random bytes in base64url without "=", as the verifier.
  static std::string _generateState(crypto::RandomSource& random = crypto::defaultRandomSource());
  // "http://127.0.0.1:<port>": the address the listener is bound to.
  static std::string redirectUriFor(int port);

  // Serves the listener until a redirect of this state carries a code (its value) or an
  // error (none); the caller bounds the wait and closes the listener.
  static toolkit::async::Future<std::optional<std::string>> _waitForAuthCode(LoopbackRedirectListener& listener,
                                                                              std::string state);

 private:
  std::string _clientId;
  std::vector<std::string> _scopes;
  std::string _authorizationBase;
  crypto::RandomSource* _random;
};

}  // namespace korvel::app

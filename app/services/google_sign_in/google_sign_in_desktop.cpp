/*
 * Runs one browser sign-in as a coroutine and always shuts its local listener before answering.
 * The listener is opened first because its port is part of the redirect address, and it is already
 * serving when the browser starts. The request handler and the coroutine meet in a completer: the
 * handler fills it with a code or with none, and the coroutine waits on it for a bounded time.
 * Only the hash of the verifier goes into the browser's address; the verifier itself stays in
 * memory and is returned with the code for the exchange.
 */
#include "app/services/google_sign_in/google_sign_in_desktop.h"

#include <exception>
#include <memory>
#include <utility>

#include "app/services/google_sign_in/loopback_redirect_listener.h"
#include "app/services/google_sign_in/redirect_pages.h"
#include "app/services/site/korvel_outbound_links.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/sha256.h"
#include "lib/log/log.h"
#include "lib/text/percent_encoding.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

using toolkit::async::Completer;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kTag = "GOOGLE";
constexpr std::size_t kRandomBytes = 32;

// The URL alphabet has "-" and "_" in place of "+" and "/", and no "=" is added, so the value
// needs no escaping in a query.
std::string base64UrlOf(crypto::ByteView bytes) {
  return crypto::base64Encode(bytes, crypto::Base64Alphabet::Url, crypto::Base64Padding::Without);
}

// Puts one space between parts, the form OAuth uses for scopes: the three defaults become "openid
// email profile", and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += ' ';
    out += part;
  }
  return out;
}

// The object is copied into the coroutine, so signIn() also works on a temporary. The random
// source stays a borrowed pointer and has to live while the task draws from it.
Task<std::optional<GoogleSignInDesktopResult>> signInTask(GoogleSignInDesktop google,
                                                          crypto::RandomSource* random) {
  // Dereferenced below, so the task has to start where an executor is current.
  toolkit::async::Executor* executor = toolkit::async::Executor::current();
  // Declared outside the try block so that the close at the end is reached after a success, a
  // timeout or an error.
  std::unique_ptr<LoopbackRedirectListener> listener;
  std::optional<GoogleSignInDesktopResult> result;
  try {
    listener = LoopbackRedirectListener::open(*executor);
    const std::string redirectUri = GoogleSignInDesktop::redirectUriFor(listener->port());
    const std::string verifier = GoogleSignInDesktop::_generateCodeVerifier(*random);
    const std::string challenge = GoogleSignInDesktop::_generateCodeChallenge(verifier);
    const std::string state = GoogleSignInDesktop::_generateState(*random);
    // Serving starts before the browser is launched, so a quick redirect finds the handler in
    // place. A code that arrives while the launch is still awaited stays in this future.
    Future<std::optional<std::string>> code = GoogleSignInDesktop::_waitForAuthCode(*listener, state);

    Future<bool> launching = launchUrl(google.authorizationUrl(redirectUri, challenge, state),
                                       LaunchMode::externalApplication);
    const bool opened = co_await launching;
    if (!opened) {
      log::debug(kTag, "sign-in ended: the browser was not opened");
    } else {
      try {
        // The wait is counted from here, after the launch has finished, so a slow browser start
        // does not use up any of the 180 seconds.
        Future<std::optional<std::string>> bounded =
            toolkit::async::timeout(code, GoogleSignInDesktop::kRedirectWait, *executor);
        std::optional<std::string> received = co_await bounded;
        if (received) {
          // The exchange has to repeat the same redirect address and present the verifier behind
          // the challenge, so both leave together with the code.
          result = GoogleSignInDesktopResult{std::move(*received), redirectUri, verifier};
        } else {
          log::debug(kTag, "sign-in ended: the provider answered with an error");
        }
      } catch (const toolkit::async::TimeoutException&) {
        log::debug(kTag, "sign-in ended: no redirect within the wait");
      }
    }
  } catch (...) {
    log::debug(kTag, "sign-in failed: " + toolkit::async::describe(std::current_exception()));
    result.reset();
  }
  // Null only when opening the listener itself failed.
  if (listener) listener->close();
  co_return result;
}

}  // namespace

GoogleSignInDesktop::GoogleSignInDesktop(std::string clientId, std::vector<std::string> scopes,
                                         std::string authorizationBase, crypto::RandomSource* random)
    : _clientId(std::move(clientId)),
      _scopes(std::move(scopes)),
      _authorizationBase(std::move(authorizationBase)),
      _random(random) {}

Future<std::optional<GoogleSignInDesktopResult>> GoogleSignInDesktop::signIn() const {
  crypto::RandomSource* random = _random ? _random : &crypto::defaultRandomSource();
  return signInTask(*this, random).future();
}

std::string GoogleSignInDesktop::authorizationUrl(const std::string& redirectUri, const std::string& codeChallenge,
                                                  const std::string& state) const {
  return text::withQuery(_authorizationBase + kAuthorizationPath, {
                                                                      {"client_id", _clientId},
                                                                      {"redirect_uri", redirectUri},
                                                                      {"response_type", "code"},
                                                                      {"scope", joined(_scopes)},
                                                                      {"code_challenge", codeChallenge},
                                                                      {"code_challenge_method", "S256"},
                                                                      {"access_type", "offline"},
                                                                      {"state", state},
                                                                  });
}

std::string GoogleSignInDesktop::_generateCodeVerifier(crypto::RandomSource& random) {
  return base64UrlOf(random.bytes(kRandomBytes));
}

std::string GoogleSignInDesktop::_generateCodeChallenge(const std::string& verifier) {
  // Hashes the characters of the verifier text, not the 32 bytes it encodes, because the other
  // side repeats the hash over the text it receives. This has to agree with the "S256" named in
  // the authorization address.
  const crypto::Sha256Digest digest =
      crypto::sha256(crypto::ByteView(reinterpret_cast<const std::uint8_t*>(verifier.data()), verifier.size()));
  return base64UrlOf(digest);
}

// A separate draw from the verifier's: the state is visible in the browser's address, where the
// verifier must not appear.
std::string GoogleSignInDesktop::_generateState(crypto::RandomSource& random) {
  return base64UrlOf(random.bytes(kRandomBytes));
}

std::string GoogleSignInDesktop::redirectUriFor(int port) { return "http://127.0.0.1:" + std::to_string(port); }

Future<std::optional<std::string>> GoogleSignInDesktop::_waitForAuthCode(LoopbackRedirectListener& listener,
                                                                         std::string state) {
  Completer<std::optional<std::string>> pending;
  // The handler runs after this function has returned, so it holds its own copies. Copies of the
  // completer share one outcome, which is how the returned future sees it.
  listener.serve([pending, state](const RedirectRequest& request) -> RedirectAnswer {
    if (request.method != "GET") return redirect_pages::methodNotAllowed();
    if (request.path != "/") return redirect_pages::notFound();
    const std::string* error = request.field("error");
    const std::string* code = request.field("code");
    if (!error && !code) return redirect_pages::notFound();
    const std::string* given = request.field("state");
    // Checked before the error or the code is acted on, so a request with a wrong state completes
    // nothing and the wait goes on.
    if (!given || *given != state) {
      log::debug(kTag, "redirect refused: it does not carry this sign-in's state");
      return redirect_pages::invalidRequest();
    }
    if (error) {
      // tryComplete keeps the first outcome, so a reloaded page or a second redirect changes
      // nothing. An error wins when a request carries both fields.
      pending.tryComplete(std::nullopt);
      return redirect_pages::denied();
    }
    // An empty code is refused without completing, so a later proper redirect can still end the
    // wait.
    if (code->empty()) return redirect_pages::invalidRequest();
    pending.tryComplete(*code);
    return redirect_pages::signedIn();
  });
  return pending.future();
}

}  // namespace korvel::app

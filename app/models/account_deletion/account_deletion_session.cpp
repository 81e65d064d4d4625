/*
 * Builds the identity that the steps of a deletion compare, taking the claims leniently so that it
 * never fails.
 */
#include "app/models/account_deletion/account_deletion_session.h"

namespace korvel::app {

namespace {

std::string claimText(const json::Json& claims, const char* name) {
  if (!claims.is_object()) return {};
  auto it = claims.find(name);
  // A missing claim and one that is not text both become empty, so sameAs cannot tell them apart.
  return it != claims.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

AccountDeletionSession AccountDeletionSession::of(int revision, const json::Json& claims) {
  AccountDeletionSession session;
  session.revision = revision;
  session.clientId = claimText(claims, "client_id");
  session.sid = claimText(claims, "sid");
  return session;
}

}  // namespace korvel::app

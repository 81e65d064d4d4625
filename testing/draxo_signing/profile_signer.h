#pragma once

// Signed profile envelopes as the service issues them, for tests and scripts:
//
//   Profile profile = sampleProfile(now);                  // or one the test edits
//   ProfileEnvelope envelope = signProfile(root, profile, &plan);
//   std::string bytes = envelope.marshalJSON();            // what VerifyProfile reads
//
// With a plan, the profile's "routing_sha256" is set to the digest of the plan's text and
// the text goes into the envelope's "routing"; without one both stay empty.

#include <string>

#include "lib/crypto/bytes.h"
#include "native/draxo/core/profile/profile.h"
#include "native/draxo/core/split/plan.h"
#include "testing/draxo_signing/test_trust_root.h"

namespace korvel::testing::draxo_signing {

// The compact JSON text of a plan, as an envelope carries it.
std::string routingText(const core::split::Plan& plan);

// An envelope over the payload bytes as they are (schema version 1, the root's key id), with
// `routing` as its routing text. For cases the profile record cannot express.
core::draxo::ProfileEnvelope signPayload(const TestTrustRoot& root, crypto::ByteView payload,
                                         std::string routing = {});

// An envelope over the profile's JSON, binding the plan's text when a plan is given.
core::draxo::ProfileEnvelope signProfile(const TestTrustRoot& root, core::draxo::Profile profile,
                                         const core::split::Plan* plan = nullptr);

}  // namespace korvel::testing::draxo_signing

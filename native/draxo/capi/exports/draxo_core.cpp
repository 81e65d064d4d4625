// The 21 exports of libdraxo_core. Each copies its arguments with their bounds, runs on the
// process-wide state (made on the first call; concurrent first calls wait for it) and
// answers a fresh heap text.

#include "native/draxo/capi/exports/draxo_core.h"

#include <cstdlib>

#include "native/draxo/capi/app_routes.h"
#include "native/draxo/capi/block_notice_reply.h"
#include "native/draxo/capi/c_text.h"
#include "native/draxo/capi/core_state.h"
#include "native/draxo/capi/diagnostics_text.h"
#include "native/draxo/capi/engine_status.h"
#include "native/draxo/capi/owned_starts.h"
#include "native/draxo/capi/text_bounds.h"

namespace capi = korvel::core::capi;
using capi::inputText;
using capi::outputText;
using korvel::core::lifecycle::OwnedPayload;

namespace {

// inputText keeps up to one byte more than each bound, so an overlong argument arrives as bound +
// 1 bytes and can still be told from one that just fits. Null pointers become empty texts.
OwnedPayload payloadOf(const char* envelope, const char* seed, const char* roots, const char* adapter) {
  return OwnedPayload(inputText(envelope, capi::kMaxEnvelopeBytes), inputText(seed, capi::kMaxSeedBytes),
                      inputText(roots, capi::kMaxRootsBytes), inputText(adapter, capi::kMaxAdapterNameBytes));
}

}  // namespace

// Shares prepareOwnedStart with the block-notice variant below, handing it a default-constructed
// configuration.
char* DraxoPrepareStart(const char* id, const char* features, int forceV1) {
  auto& state = capi::coreState();
  return outputText(capi::prepareOwnedStart(state, inputText(id, capi::kMaxIDBytes),
                                            inputText(features, capi::kMaxFeaturesBytes), forceV1 != 0, {}));
}

// A null configuration is not an error at this point: inputText turns it into an empty text before
// prepareOwnedStart sees it.
char* DraxoPrepareStartWithBlockNotice(const char* id, const char* features, int forceV1, const char* configuration) {
  auto& state = capi::coreState();
  return outputText(capi::prepareOwnedStart(state, inputText(id, capi::kMaxIDBytes),
                                            inputText(features, capi::kMaxFeaturesBytes), forceV1 != 0,
                                            inputText(configuration, capi::kMaxNoticeConfigurationBytes)));
}

// The payload owns copies of all four texts, so nothing in it points into the caller's memory
// after the return.
char* DraxoStartPrepared(const char* id, const char* envelope, const char* seed, const char* roots,
                         const char* adapter) {
  auto& state = capi::coreState();
  return outputText(capi::startPrepared(state, inputText(id, capi::kMaxIDBytes),
                                        payloadOf(envelope, seed, roots, adapter)));
}

char* DraxoStopOwned(const char* id) {
  auto& state = capi::coreState();
  return outputText(capi::stopOwned(state, inputText(id, capi::kMaxIDBytes)));
}

// Takes the same bounded id as DraxoStopOwned, but goes through stopOwnedForMove, whose
// counterpart is the release below.
char* DraxoStopOwnedForMove(const char* id) {
  auto& state = capi::coreState();
  return outputText(capi::stopOwnedForMove(state, inputText(id, capi::kMaxIDBytes)));
}

// Takes no id and returns no text, so the caller has nothing to check or free.
void DraxoReleaseHeldAdapter(void) { capi::releaseHeldAdapter(capi::coreState()); }

// A renewal carries neither seed nor adapter name; those are handed over only by the start calls.
char* DraxoRenewOwned(const char* id, const char* envelope, const char* roots, const char* features, int forceV1) {
  auto& state = capi::coreState();
  return outputText(capi::renewOwned(state, inputText(id, capi::kMaxIDBytes),
                                     inputText(envelope, capi::kMaxEnvelopeBytes),
                                     inputText(roots, capi::kMaxRootsBytes),
                                     inputText(features, capi::kMaxFeaturesBytes), forceV1 != 0));
}

// blockNoticeReply takes views of the two temporary strings. They live until the end of the full
// expression, by which time outputText has copied the reply; storing the views for later would
// leave them dangling.
char* DraxoBlockNotice(const char* id, const char* request) {
  return outputText(capi::blockNoticeReply(capi::coreState(), inputText(id, capi::kMaxIDBytes),
                                           inputText(request, capi::kMaxNoticeRequestBytes)));
}

// A plain number with nothing to free: 0 without an engine, 1 while a start is in flight,
// otherwise the engine's own state.
int DraxoState(void) { return capi::engineState(capi::coreState()); }

int DraxoIsRunning(void) { return capi::engineRunning(capi::coreState()); }

// The status is always a JSON text, since statusReply falls back to a constant when writing fails.
char* DraxoStatus(void) { return outputText(capi::statusReply(capi::coreState())); }

char* DraxoQualityMetrics(void) { return outputText(capi::qualityReply(capi::coreState())); }

// The journal is not part of CoreState, yet the state is still touched first: making it is what
// switches on the standard log, whichever export is called first.
char* DraxoDiagnostics(void) {
  (void)capi::coreState();
  return outputText(capi::diagnosticsText());
}

void DraxoClearDiagnostics(void) {
  (void)capi::coreState();
  capi::clearDiagnostics();
}

// Reads one source only: the live history when there is one, otherwise the dialers' log. The two
// are never merged.
char* DraxoBlockedEvents(void) {
  (void)capi::coreState();
  return outputText(capi::blockedEventsText());
}

// Empties both sources, so old events from the dialers' log do not reappear once the live history
// is gone.
void DraxoClearBlockedEvents(void) {
  (void)capi::coreState();
  capi::clearBlockedEvents();
}

// A text over the limit arrives one byte too long and is refused by setAppRoutes, rather than
// being cut short and taken as valid.
char* DraxoSetAppRoutes(const char* routes) {
  auto& state = capi::coreState();
  return outputText(capi::setAppRoutes(state, inputText(routes, capi::kMaxAppRoutesBytes)));
}

char* DraxoAppRoutesStatus(void) { return outputText(capi::appRoutesStatus(capi::coreState())); }

// Has no reply, so the caller learns nothing here about the features it passed.
void DraxoSetFeatures(const char* features, int forceV1) {
  capi::setNextFeatures(capi::coreState(), inputText(features, capi::kMaxFeaturesBytes), forceV1 != 0);
}

// Has no id, unlike the prepared start, but builds its payload with the same helper and therefore
// the same bounds.
char* DraxoStart(const char* envelope, const char* seed, const char* roots, const char* adapter) {
  auto& state = capi::coreState();
  return outputText(capi::startLegacy(state, payloadOf(envelope, seed, roots, adapter)));
}

// Takes only envelope and roots; DraxoRenewOwned also takes an id, features and the forceV1 flag.
char* DraxoRenew(const char* envelope, const char* roots) {
  auto& state = capi::coreState();
  return outputText(capi::renewLegacy(state, inputText(envelope, capi::kMaxEnvelopeBytes),
                                      inputText(roots, capi::kMaxRootsBytes)));
}

void DraxoStop(void) { capi::stopLegacy(capi::coreState()); }

// Matches the malloc in outputText, so only texts returned by these exports belong here, each
// once. Null is allowed, as free ignores it.
void DraxoFreeString(char* s) { std::free(s); }

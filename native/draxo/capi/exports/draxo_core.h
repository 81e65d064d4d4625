#ifndef KORVEL_DRAXO_CORE_H
#define KORVEL_DRAXO_CORE_H

/* The tunnel core's C interface: the only door of libdraxo_core. Text arguments are
 * NUL-terminated UTF-8 owned by the caller for the call (null reads as the empty text);
 * int flags are true when non-zero; every text result is a fresh heap copy, never null,
 * that the caller releases with DraxoFreeString. Every function may be called from any
 * thread at any time. */

#ifdef __cplusplus
#define DRAXO_EXTERN_C extern "C"
#else
#define DRAXO_EXTERN_C
#endif

#define DRAXO_API DRAXO_EXTERN_C __attribute__((visibility("default")))

/* How the text results read (DRAXO_REPLY_OK, DRAXO_REPLY_ERROR, DRAXO_REPLY_CANCELLED and the
 * refusals of what a start was handed): one table that the core writes from and the runner
 * reads by. */
#include "native/draxo/capi/reply_texts.h"

DRAXO_API char* DraxoPrepareStart(const char* id, const char* features, int forceV1);
DRAXO_API char* DraxoPrepareStartWithBlockNotice(const char* id, const char* features, int forceV1,
                                                 const char* configuration);
DRAXO_API char* DraxoStartPrepared(const char* id, const char* envelope, const char* seed, const char* roots,
                                   const char* adapter);
DRAXO_API char* DraxoStopOwned(const char* id);
/* DraxoStopOwned of a tunnel that moves: the adapter stays open, with its device and routes,
 * for the next start, which takes it; DraxoReleaseHeldAdapter closes it when none does. */
DRAXO_API char* DraxoStopOwnedForMove(const char* id);
DRAXO_API void DraxoReleaseHeldAdapter(void);
DRAXO_API char* DraxoRenewOwned(const char* id, const char* envelope, const char* roots, const char* features,
                                int forceV1);
DRAXO_API char* DraxoBlockNotice(const char* id, const char* request);
DRAXO_API int DraxoState(void);
DRAXO_API int DraxoIsRunning(void);
DRAXO_API char* DraxoStatus(void);
DRAXO_API char* DraxoQualityMetrics(void);
DRAXO_API char* DraxoDiagnostics(void);
DRAXO_API void DraxoClearDiagnostics(void);
DRAXO_API char* DraxoBlockedEvents(void);
DRAXO_API void DraxoClearBlockedEvents(void);
DRAXO_API char* DraxoSetAppRoutes(const char* routes);
DRAXO_API char* DraxoAppRoutesStatus(void);
DRAXO_API void DraxoSetFeatures(const char* features, int forceV1);
DRAXO_API char* DraxoStart(const char* envelope, const char* seed, const char* roots, const char* adapter);
DRAXO_API char* DraxoRenew(const char* envelope, const char* roots);
DRAXO_API void DraxoStop(void);
DRAXO_API void DraxoFreeString(char* s);

#endif

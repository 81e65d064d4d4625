#ifndef KORVEL_DRAXO_REPLY_TEXTS_H
#define KORVEL_DRAXO_REPLY_TEXTS_H

/* The texts the core's interface answers with, in C so that the interface header carries
 * them to every caller. */

/* How the text results of the starts, stops and renewals read: DRAXO_REPLY_OK alone or
 * followed by a blank and the start's facts ("OK carriers=..."), or DRAXO_REPLY_ERROR and
 * the error's text. An owned start that its operation's stop cancelled answers
 * DRAXO_REPLY_CANCELLED and the error's text. A start the core refused for what it was
 * handed (the signed profile, its node addresses, the device seed) answers DRAXO_REPLY_ERROR
 * and a text beginning with one of DRAXO_CONFIGURATION_REFUSALS. */
#define DRAXO_REPLY_OK "OK"
#define DRAXO_REPLY_ERROR "ERR "
#define DRAXO_REPLY_CANCELLED "ERR OPERATION_CANCELLED: "

#ifdef __cplusplus
/* The beginnings of the texts of the refusals named above, after DRAXO_REPLY_ERROR. */
inline constexpr const char* DRAXO_CONFIGURATION_REFUSALS[] = {
    "draxo: profile rejected: ",
    "draxo: profile names no node address",
    "draxo: resolve node ",
    "draxo: device seed is not base64",
};
#endif

#endif

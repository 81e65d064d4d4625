#pragma once

// The error codes the channel layer itself answers with, in one place. Handlers choose their
// own codes; these mark failures of the plumbing around them.

namespace korvel::toolkit::channels::errors {

// The incoming call could not be decoded; the handler never saw it.
inline constexpr const char* kMalformedCall = "MALFORMED_CALL";
// The answer could not be decoded by the caller.
inline constexpr const char* kMalformedReply = "MALFORMED_REPLY";
// The handler dropped its reply object without answering.
inline constexpr const char* kUnanswered = "UNANSWERED";
// The handler threw before answering.
inline constexpr const char* kHandlerFailed = "HANDLER_FAILED";
// The handler's answer holds a value the codec cannot carry.
inline constexpr const char* kReplyEncodingFailed = "REPLY_ENCODING_FAILED";

}  // namespace korvel::toolkit::channels::errors

#pragma once

// NopayEnvelope: the signed profile envelope of a connect answer, held exactly as the
// backend sent it. The native side hands its JSON text to the runner, which checks the
// signature; the trial store keeps the object beside the trial.
//
//   NopayEnvelope envelope = NopayEnvelope::fromJson(reply.at("envelope"));
//   runner.connect(envelope.toJsonString());
//
// An envelope always has the text members "payload" and "signature"; anything else in the
// object is kept as it came.

#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

class NopayEnvelope {
 public:
  // The message of the format failure for an object without both text members.
  static constexpr const char* kFormatError = "envelope: payload and signature";

  // The envelope of an object with a text "payload" and a text "signature"; otherwise the
  // format failure kFormatError.
  static NopayEnvelope fromJson(const json::Json& object);
  // The same check as a value: none where fromJson fails.
  static std::optional<NopayEnvelope> tryFromJson(const json::Json& object);

  const json::Json& json() const { return _object; }
  // The compact JSON text of the held object.
  std::string toJsonString() const;

  friend bool operator==(const NopayEnvelope&, const NopayEnvelope&) = default;

 private:
  explicit NopayEnvelope(json::Json object) : _object(std::move(object)) {}

  json::Json _object;
};

}  // namespace korvel::app

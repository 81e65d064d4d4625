#include "testing/draxo_node/node/node_settings.h"

#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/runtime/error.h"
#include "native/draxo/core/wire/strict_json.h"

#include <fstream>
#include <iterator>
#include <limits>

namespace korvel::testing::draxo_node {

namespace {

using runtime::Error;
using runtime::ErrorKind;

Error badMember(std::string_view key, std::string_view what) {
  return Error::make(ErrorKind::invalidArgument, "node settings: \"" + std::string(key) + "\" " + std::string(what));
}

Error readUnsigned(const json::Json& value, std::string_view key, std::uint64_t max, std::uint64_t& out) {
  if (!value.is_number_unsigned()) return badMember(key, "must be an unsigned number");
  const auto number = value.get<std::uint64_t>();
  if (number > max) return badMember(key, "is out of range");
  out = number;
  return {};
}

template <class Unsigned>
Error readInto(const json::Json& value, std::string_view key, Unsigned& out) {
  std::uint64_t number = 0;
  if (auto err = readUnsigned(value, key, std::numeric_limits<Unsigned>::max(), number)) return err;
  out = static_cast<Unsigned>(number);
  return {};
}

Error readFault(const json::Json& value, std::string_view key, std::optional<TimedFault>& out) {
  if (!value.is_object()) return badMember(key, "must be an object");
  TimedFault fault;
  for (const auto& [member, field] : value.items()) {
    Error err;
    if (member == "after_ms") {
      err = readInto(field, member, fault.afterMs);
    } else if (member == "code") {
      err = readInto(field, member, fault.code);
    } else if (member == "duration_ms") {
      err = readInto(field, member, fault.durationMs);
    } else {
      err = badMember(member, "is not a fault member");
    }
    if (err) return err;
  }
  out = fault;
  return {};
}

Error readBool(const json::Json& value, std::string_view key, bool& out) {
  if (!value.is_boolean()) return badMember(key, "must be true or false");
  out = value.get<bool>();
  return {};
}

Error readNames(const json::Json& value, std::string_view key, std::vector<std::string>& out) {
  if (!value.is_array()) return badMember(key, "must be a list");
  out.clear();
  for (const auto& name : value) {
    if (!name.is_string()) return badMember(key, "must list names");
    out.push_back(name.get<std::string>());
  }
  return {};
}

Error readCarrierFault(const json::Json& value, std::string_view key, std::optional<CarrierFault>& out) {
  if (!value.is_object()) return badMember(key, "must be an object");
  CarrierFault fault;
  for (const auto& [member, field] : value.items()) {
    Error err;
    if (member == "carrier") {
      err = readInto(field, member, fault.carrier);
    } else if (member == "after_bytes") {
      err = readInto(field, member, fault.afterBytes);
    } else if (member == "delay_ms") {
      err = readInto(field, member, fault.delayMs);
    } else {
      err = badMember(member, "is not a carrier fault member");
    }
    if (err) return err;
  }
  out = fault;
  return {};
}

json::Json carrierFaultJson(const CarrierFault& fault) {
  return json::Json{{"carrier", fault.carrier}, {"after_bytes", fault.afterBytes}, {"delay_ms", fault.delayMs}};
}

json::Json faultJson(const TimedFault& fault) {
  return json::Json{{"after_ms", fault.afterMs}, {"code", fault.code}, {"duration_ms", fault.durationMs}};
}

}  // namespace

json::Json NodeSettings::toJson() const {
  json::Json out = json::Json::object();
  out["features"] = features;
  out["max_payload"] = maxPayload;
  out["max_tcp_data"] = maxTCPData;
  out["max_datagram"] = maxDatagram;
  out["max_flows"] = maxFlows;
  out["connection_window"] = connectionWindow;
  out["stream_window"] = streamWindow;
  out["max_stream_window"] = maxStreamWindow;
  out["udp_idle_ms"] = udpIdleMs;
  out["idle_ping_ms"] = idlePingMs;
  out["resolver"] = resolver;
  out["connect_timeout_ms"] = connectTimeoutMs;
  out["broker_socket"] = brokerSocket;
  out["handshake_error"] = handshakeErrorCode;
  out["refuse_opens"] = refuseOpensCode;
  if (goAway) out["go_away"] = faultJson(*goAway);
  if (sessionError) out["session_error"] = faultJson(*sessionError);
  if (stallReads) out["stall_reads"] = faultJson(*stallReads);
  if (kill) out["kill"] = faultJson(*kill);
  out["draxo2_exit_status"] = draxo2ExitStatus;
  out["draxo2_echo"] = draxo2Echo;
  out["draxo2_features"] = draxo2Features;
  if (draxo2DropCarrier) out["draxo2_drop_carrier"] = carrierFaultJson(*draxo2DropCarrier);
  if (draxo2DelayCarrier) out["draxo2_delay_carrier"] = carrierFaultJson(*draxo2DelayCarrier);
  out["draxo2_stall_stream"] = draxo2StallStream;
  out["draxo2_reorder_chunks"] = draxo2ReorderChunks;
  out["draxo2_duplicate_datagrams"] = draxo2DuplicateDatagrams;
  return out;
}

runtime::Result<NodeSettings> parseNodeSettings(std::string_view text) {
  if (text.size() > kMaxSettingsFile) return badMember("", "document is too large");
  auto document = json::parseStrict(text, json::StrictOptions{.maxDepth = 4, .numberPolicy = json::unsignedDecimal32});
  if (!document) return core::draxo::jsonReaderError(document.error());
  if (!document->is_object()) return badMember("", "document must be an object");
  NodeSettings settings;
  for (const auto& [key, value] : document->items()) {
    Error err;
    if (key == "features") {
      if (!value.is_array()) return badMember(key, "must be a list");
      settings.features.clear();
      for (const auto& name : value) {
        if (!name.is_string()) return badMember(key, "must list names");
        settings.features.push_back(name.get<std::string>());
      }
    } else if (key == "max_payload") {
      err = readInto(value, key, settings.maxPayload);
    } else if (key == "max_tcp_data") {
      err = readInto(value, key, settings.maxTCPData);
    } else if (key == "max_datagram") {
      err = readInto(value, key, settings.maxDatagram);
    } else if (key == "max_flows") {
      err = readInto(value, key, settings.maxFlows);
    } else if (key == "connection_window") {
      err = readInto(value, key, settings.connectionWindow);
    } else if (key == "stream_window") {
      err = readInto(value, key, settings.streamWindow);
    } else if (key == "max_stream_window") {
      err = readInto(value, key, settings.maxStreamWindow);
    } else if (key == "udp_idle_ms") {
      err = readInto(value, key, settings.udpIdleMs);
    } else if (key == "idle_ping_ms") {
      err = readInto(value, key, settings.idlePingMs);
    } else if (key == "resolver") {
      if (!value.is_string()) return badMember(key, "must be an address");
      settings.resolver = value.get<std::string>();
    } else if (key == "broker_socket") {
      if (!value.is_string()) return badMember(key, "must be a path");
      settings.brokerSocket = value.get<std::string>();
    } else if (key == "connect_timeout_ms") {
      err = readInto(value, key, settings.connectTimeoutMs);
    } else if (key == "handshake_error") {
      err = readInto(value, key, settings.handshakeErrorCode);
    } else if (key == "refuse_opens") {
      err = readInto(value, key, settings.refuseOpensCode);
    } else if (key == "go_away") {
      err = readFault(value, key, settings.goAway);
    } else if (key == "session_error") {
      err = readFault(value, key, settings.sessionError);
    } else if (key == "stall_reads") {
      err = readFault(value, key, settings.stallReads);
    } else if (key == "kill") {
      err = readFault(value, key, settings.kill);
    } else if (key == "draxo2_exit_status") {
      err = readInto(value, key, settings.draxo2ExitStatus);
    } else if (key == "draxo2_echo") {
      err = readBool(value, key, settings.draxo2Echo);
    } else if (key == "draxo2_features") {
      err = readNames(value, key, settings.draxo2Features);
    } else if (key == "draxo2_drop_carrier") {
      err = readCarrierFault(value, key, settings.draxo2DropCarrier);
    } else if (key == "draxo2_delay_carrier") {
      err = readCarrierFault(value, key, settings.draxo2DelayCarrier);
    } else if (key == "draxo2_stall_stream") {
      err = readInto(value, key, settings.draxo2StallStream);
    } else if (key == "draxo2_reorder_chunks") {
      err = readBool(value, key, settings.draxo2ReorderChunks);
    } else if (key == "draxo2_duplicate_datagrams") {
      err = readBool(value, key, settings.draxo2DuplicateDatagrams);
    } else {
      err = badMember(key, "is not a node setting");
    }
    if (err) return err;
  }
  return settings;
}

runtime::Result<NodeSettings> readNodeSettings(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error::make(ErrorKind::invalidArgument, "node settings: cannot open " + path);
  std::string text;
  text.resize(kMaxSettingsFile + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return parseNodeSettings(text);
}

std::string nodeSettingsText(const NodeSettings& settings) {
  auto text = json::writeCompact(settings.toJson(), json::Utf8Policy::RefuseInvalid);
  return text ? *text : std::string();
}

}  // namespace korvel::testing::draxo_node

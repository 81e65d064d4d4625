/*
 * Copies the tunnel's live diagnostic counters into a plain struct and writes that struct as JSON.
 * The values come from three places: the atomic counters, the flow slots and, when there is one,
 * the budget. toJson() then works on the copy alone, so it touches no counter or lock. Both steps
 * name the fields by hand, so a new counter needs a line in each as well as a member.
 */
#include "native/draxo/tunnel/metrics/adapter_diagnostic_snapshot.h"

namespace korvel::core::tunnel {
namespace {

json::Json denialsJson(const budget::BudgetDenials& row) {
  json::Json out = json::Json::object();
  out["Capacity"] = row.Capacity;
  out["Canceled"] = row.Canceled;
  out["Deadline"] = row.Deadline;
  out["Closed"] = row.Closed;
  out["Waits"] = row.Waits;
  out["Waiting"] = row.Waiting;
  return out;
}

}  // namespace

json::Json AdapterDiagnosticSnapshot::toJson() const {
  json::Json out = json::Json::object();
  out["DNSCapacityRefused"] = DNSCapacityRefused;
  out["DNSTimedOut"] = DNSTimedOut;
  out["DNSDialFailed"] = DNSDialFailed;
  out["DNSHedged"] = DNSHedged;
  out["DNSHedgeWon"] = DNSHedgeWon;
  out["DatagramLimit"] = DatagramLimit;
  json::Json rows = json::Json::array();
  // A row carries no name for its budget reason; a reader can tell the rows apart only by
  // position, so the order of Budget has to be kept.
  for (const auto& row : Budget) rows.push_back(denialsJson(row));
  out["Budget"] = std::move(rows);
  out["SlotFull"] = SlotFull;
  out["SlotCanceled"] = SlotCanceled;
  out["SlotDeadline"] = SlotDeadline;
  out["UDPStagingDropped"] = UDPStagingDropped;
  out["UDPIngressWriteFailed"] = UDPIngressWriteFailed;
  out["UDPEgressWriteFailed"] = UDPEgressWriteFailed;
  out["UDPCanceled"] = UDPCanceled;
  out["PacketWriteFailed"] = PacketWriteFailed;
  out["OutputOversizeDropped"] = OutputOversizeDropped;
  return out;
}

AdapterDiagnosticSnapshot adapterDiagnosticSnapshot(const AdapterDiagnostics& counters, const FlowSlots& slots,
                                                    const budget::AdapterBudget* budget) {
  AdapterDiagnosticSnapshot snap;
  snap.DNSCapacityRefused = counters.dnsCapacityRefused.load();
  snap.DNSTimedOut = counters.dnsTimedOut.load();
  snap.DNSDialFailed = counters.dnsDialFailed.load();
  snap.DNSHedged = counters.dnsHedged.load();
  snap.DNSHedgeWon = counters.dnsHedgeWon.load();
  snap.DatagramLimit = counters.datagramLimit.load();
  snap.SlotFull = slots.slotFull();
  snap.SlotCanceled = slots.slotCanceled();
  snap.SlotDeadline = slots.slotDeadline();
  snap.UDPStagingDropped = counters.udpStagingDropped.load();
  snap.UDPIngressWriteFailed = counters.udpIngressWriteFailed.load();
  snap.UDPEgressWriteFailed = counters.udpEgressWriteFailed.load();
  snap.UDPCanceled = counters.udpCanceled.load();
  snap.PacketWriteFailed = counters.packetWriteFailed.load();
  snap.OutputOversizeDropped = counters.outputOversizeDropped.load();
  // Without a budget the value-initialised rows stay, so the JSON keeps its full list of rows,
  // filled with zeros.
  if (budget) snap.Budget = budget->denialStats();
  return snap;
}

}  // namespace korvel::core::tunnel

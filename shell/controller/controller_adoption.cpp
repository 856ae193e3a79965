// What the controller takes in: CC maps, host facts and transport facts from the processor,
// runtime health reports and lifecycle kinds, each recorded as a lifecycle event.
#include <cstdint>
#include <cstring>

#include "controller/tarnu_controller.h"
#include "core/diagnostic_feed.h"
#include "core/json_writer.h"
#include "diagnostics/host_json.h"
#include "diagnostics/transport_json.h"
#include "documents/cc_map_document.h"

namespace tarnu {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Turns arrivals from the processor or a restored state into controller state, log entries and
// page messages. Where an arrival makes an event, recordLifecycle returns a reference into the
// log, details are added to it, and publishLastLifecycle sends the newest entry; details added
// after that call, or another event recorded in between, would be missing from what the page gets.
// Recording does not depend on a page being attached, while sending does. The host and transport
// paths compare each arrival with the stored one, so the old values are read before they are
// overwritten.
constexpr uint32 kMaxLifecycleNameBytes = 63;

// A bounded copy between two texts of the same capacity; the result always ends in a zero.
template <std::size_t N>
void copyText(char (&out)[N], const char (&text)[N]) {
  // Copies the whole array, whatever follows its terminator included; a text that fills all N
  // bytes loses its last character to the zero.
  std::memcpy(out, text, N);
  out[N - 1] = 0;
}

void addHostChangeDetails(DiagnosticLifecycleEvent& event, DiagnosticLifecycleKind kind,
                          const HostFacts& previous, const HostFacts& current) {
  switch (kind) {
    case DiagnosticLifecycleKind::LatencyChanged:
      event.addNumber("latencySamples", current.latencySamples);
      event.addNumber("previous", previous.latencySamples);
      event.addBool("reported", true);
      break;
    case DiagnosticLifecycleKind::SampleRateChanged:
      event.addNumber("sampleRate", current.sampleRate);
      event.addNumber("previous", previous.sampleRate);
      break;
    case DiagnosticLifecycleKind::BlockSizeChanged:
      event.addNumber("maxBlockFrames", current.maxBlockFrames);
      event.addNumber("previous", previous.maxBlockFrames);
      break;
    case DiagnosticLifecycleKind::BusLayoutChanged:
      event.addNumber("buses", current.busCount);
      // With no buses the first entry describes nothing, so the layout is reported as empty text.
      event.addString("layout", current.busCount > 0 ? current.buses[0].layout : "");
      break;
    case DiagnosticLifecycleKind::ProcessModeChanged:
      event.addNumber("processMode", current.processMode);
      break;
    case DiagnosticLifecycleKind::BypassChanged:
      event.addBool("bypassed", current.bypassed != 0);
      break;
    default: break;
  }
}

}  // namespace

void TarnuController::adoptCcMap(const CcMap& map) {
  ccMap = map;
  // From here on getState writes the map into the controller's own state; until then it leaves the
  // map out.
  ccMapCustom = true;
  // Only marks the restart as pending; the next tickCadence hands it to the host. Without a
  // component handler the request is dropped.
  requestRestart(kMidiCCAssignmentChanged);
  sendCcMapToProcessor();
  DiagnosticLifecycleEvent& event = recordLifecycle(DiagnosticLifecycleKind::CcMapChanged, -1);
  event.addNumber("bindings", ccMap.count);
  publishLastLifecycle();
  if (bridgeSink) {
    std::string text;
    writeCcMapChangedJson(text, ccMap);
    sendToUi(text);
  }
}

void TarnuController::adoptHostFacts(const HostFacts& facts) {
  // The host's identity is the controller's to know; the processor never learns it.
  HostFacts current = facts;
  copyText(current.hostName, hostFacts.hostName);
  copyText(current.hostVersion, hostFacts.hostVersion);
  copyText(current.hostPath, hostFacts.hostPath);
  current.validatorHost = hostFacts.validatorHost;

  // Taken before the overwrite, since the event and the page message below both need the old and
  // the new facts.
  const HostFacts previous = hostFacts;
  hostFacts = current;

  DiagnosticLifecycleKind kind;
  const char* kindName = diagnosticHostChangeKind(previous, current);
  // A null or unknown kind name records no event, but the new facts stay stored and the page
  // message below is still tried.
  if (kindName && diagnosticLifecycleKindFromName(kindName, kind)) {
    DiagnosticLifecycleEvent& event = recordLifecycle(kind, -1);
    addHostChangeDetails(event, kind, previous, current);
    publishLastLifecycle();
  }

  if (helloSent && bridgeSink) {
    // Counted up before writing because the message carries its own number: from 4 it is written
    // as 5, and if nothing is written the counter returns to 4 and the next one is 5 again.
    ++hostChangeSeq;
    std::string text;
    if (writeDiagnosticHostChangedJson(text, previous, current, hostChangeSeq, 0))
      sendToUi(text);
    else
      --hostChangeSeq;  // sequence numbers keep no gaps
  }
}

void TarnuController::adoptTransportFact(const TransportFact& fact) {
  // A change counts only against the fact directly before. Tempo 120, then a fact without tempo,
  // then 130 records no event, though lastTempo becomes 130; the very first fact records none
  // either.
  const bool previousHadTempo = haveTransport && lastTransport.hasTempo;
  const bool previousHadSignature = haveTransport && lastTransport.hasTimeSignature;
  // A frame past the signed range cannot be a real position: it is stamped as none.
  const std::int64_t frame = fact.atFrame > static_cast<std::uint64_t>(INT64_MAX)
                                 ? -1
                                 : static_cast<std::int64_t>(fact.atFrame);

  if (fact.hasTempo) {
    if (previousHadTempo && fact.tempo != lastTempo) {
      DiagnosticLifecycleEvent& event =
          recordLifecycle(DiagnosticLifecycleKind::TempoChanged, frame);
      event.addNumber("tempo", fact.tempo);
      event.addNumber("previous", lastTempo);
      publishLastLifecycle();
    }
    lastTempo = fact.tempo;
  }
  if (fact.hasTimeSignature) {
    if (previousHadSignature &&
        (fact.numerator != lastNumerator || fact.denominator != lastDenominator)) {
      DiagnosticLifecycleEvent& event =
          recordLifecycle(DiagnosticLifecycleKind::TimeSignatureChanged, frame);
      event.addNumber("numerator", fact.numerator);
      event.addNumber("denominator", fact.denominator);
      event.addNumber("previousNumerator", lastNumerator);
      event.addNumber("previousDenominator", lastDenominator);
      publishLastLifecycle();
    }
    lastNumerator = fact.numerator;
    lastDenominator = fact.denominator;
  }

  // Must be worked out before lastTransport is replaced, or a fact would be compared with itself.
  const bool changed = !haveTransport || fact.differsFrom(lastTransport);
  lastTransport = fact;
  haveTransport = true;

  // Tested after the state is stored, so a page that subscribes later is still compared against
  // the latest fact.
  if (!bridgeSink || !(diagFeedMask & kDiagnosticFeedTransport)) return;
  const double now = lifecycleLog.nowMs();
  if (!changed && !fact.playing) return;
  // At 10 Hz repeats are at least 100 ms apart; a rate of zero or less falls back to 30 Hz, about
  // 33 ms.
  const double intervalMs = diagFeedHz > 0 ? 1000.0 / diagFeedHz : 1000.0 / 30.0;
  // Only unchanged facts during playback are held back; a change goes out at once and restarts the
  // interval. A negative send time means there is nothing to wait for.
  if (!changed && lastTransportSentMs >= 0 && now - lastTransportSentMs < intervalMs) return;
  lastTransportSentMs = now;
  std::string text;
  writeDiagnosticTransportJson(text, fact);
  sendToUi(text);
}

void TarnuController::adoptRuntimeHealthReport(const void* bytes, uint32 size) {
  // Replaces the previous report and is kept even with no page attached. notify has already
  // limited the size to 1..65536 bytes.
  runtimeHealthReport.assign(static_cast<const char*>(bytes), size);
  DiagnosticLifecycleEvent& event = recordLifecycle(DiagnosticLifecycleKind::RuntimeDiagnostic, -1);
  event.addNumber("reportBytes", size);
  publishLastLifecycle();
  if (bridgeSink) {
    std::string text;
    JsonWriter(text)
        .beginObject()
        .key("type")
        .string("tarnu.runtimeDiagnostics")
        .key("report")
        .json(runtimeHealthReport)
        .endObject();
    sendToUi(text);
  }
}

void TarnuController::adoptLifecycleName(const void* bytes, uint32 size) {
  if (size < 1 || size > kMaxLifecycleNameBytes) return;
  // A zero byte inside the name would make a prefix match: such a name names no kind.
  if (std::memchr(bytes, 0, size)) return;
  // The bytes arrive with a length and no terminator; the zero-filled buffer supplies one, even
  // for a name of the full 63 bytes.
  char name[kMaxLifecycleNameBytes + 1] = {};
  std::memcpy(name, bytes, size);
  DiagnosticLifecycleKind kind;
  if (!diagnosticLifecycleKindFromName(name, kind)) return;
  recordLifecycle(kind, -1);
  publishLastLifecycle();
}

}  // namespace tarnu

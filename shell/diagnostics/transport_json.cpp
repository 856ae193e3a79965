// Transport message writer.
#include "diagnostics/transport_json.h"

#include <cmath>

#include "core/json_writer.h"

namespace tarnu {

namespace {

const char* sourceName(std::uint8_t value) {
  static constexpr const char* NAMES[] = {"none", "host", "internal"};
  return value < sizeof NAMES / sizeof NAMES[0] ? NAMES[value] : "none";
}

}  // namespace

void writeDiagnosticTransportJson(std::string& out, const TransportFact& f) {
  JsonWriter w(out);
  w.beginObject().key("type").string("tarnu.transport");
  w.key("frame").beginObject();
  w.key("atFrame").number(static_cast<double>(f.atFrame));
  w.key("source").string(sourceName(f.source));
  w.key("state").beginObject();
  w.key("playing").boolean(f.playing != 0);
  w.key("recording").boolean(f.recording != 0);
  w.key("looping").boolean(f.looping != 0);
  w.key("tempo").number(f.tempo);
  w.key("timeSignature").beginObject();
  w.key("numerator").number(f.numerator);
  w.key("denominator").number(f.denominator);
  w.endObject();
  w.key("ppqPosition").number(f.ppqPosition);
  w.key("barPositionPpq").number(f.barPositionPpq);
  // A loop point means something only when the host reported the loop.
  w.key("loopStartPpq").number(f.hasLoop == 1 ? f.loopStartPpq : NAN);
  w.key("loopEndPpq").number(f.hasLoop == 1 ? f.loopEndPpq : NAN);
  w.key("sampleRate").number(f.sampleRate > 0 ? f.sampleRate : NAN);
  w.key("projectTimeSamples").number(static_cast<double>(f.projectTimeSamples));
  w.endObject();
  w.key("capabilities").beginObject();
  w.key("tempo").boolean(f.hasTempo != 0);
  w.key("timeSignature").boolean(f.hasTimeSignature != 0);
  w.key("position").boolean(f.hasPosition != 0);
  w.key("loop").boolean(f.hasLoop != 0);
  w.key("canSetTempo").boolean(f.canSetTempo != 0);
  w.endObject().endObject().endObject();
}

}  // namespace tarnu

// Transport message writer.
#include "diagnostics/transport_json.h"

#include <cmath>

#include "diagnostics/json_members.h"
#include "core/json_text.h"

namespace tarnu {

namespace {

const char* sourceName(std::uint8_t value) {
    static constexpr const char* NAMES[] = {"none", "host", "internal"};
    return value < sizeof NAMES / sizeof NAMES[0] ? NAMES[value] : "none";
}

void appendFlag(std::string& out, const char* key, std::uint8_t value) {
    out += key;
    appendJsonBool(out, value != 0);
}

} // namespace

void writeDiagnosticTransportJson(std::string& out, const TransportFact& f) {
    out += "{\"type\":\"tarnu.transport\",\"frame\":{\"atFrame\":";
    jsonAppendNumber(out, static_cast<double>(f.atFrame));
    out += ",\"source\":";
    jsonAppendQuoted(out, sourceName(f.source));
    out += ",\"state\":{";
    appendFlag(out, "\"playing\":", f.playing);
    appendFlag(out, ",\"recording\":", f.recording);
    appendFlag(out, ",\"looping\":", f.looping);
    out += ",\"tempo\":";
    jsonAppendNumber(out, f.tempo);
    out += ",\"timeSignature\":{\"numerator\":";
    jsonAppendNumber(out, f.numerator);
    out += ",\"denominator\":";
    jsonAppendNumber(out, f.denominator);
    out += "},\"ppqPosition\":";
    jsonAppendNumber(out, f.ppqPosition);
    out += ",\"barPositionPpq\":";
    jsonAppendNumber(out, f.barPositionPpq);
    // A loop point means something only when the host reported the loop.
    out += ",\"loopStartPpq\":";
    jsonAppendNumber(out, f.hasLoop == 1 ? f.loopStartPpq : NAN);
    out += ",\"loopEndPpq\":";
    jsonAppendNumber(out, f.hasLoop == 1 ? f.loopEndPpq : NAN);
    out += ",\"sampleRate\":";
    jsonAppendNumber(out, f.sampleRate > 0 ? f.sampleRate : NAN);
    out += ",\"projectTimeSamples\":";
    jsonAppendNumber(out, static_cast<double>(f.projectTimeSamples));
    out += "},\"capabilities\":{";
    appendFlag(out, "\"tempo\":", f.hasTempo);
    appendFlag(out, ",\"timeSignature\":", f.hasTimeSignature);
    appendFlag(out, ",\"position\":", f.hasPosition);
    appendFlag(out, ",\"loop\":", f.hasLoop);
    appendFlag(out, ",\"canSetTempo\":", f.canSetTempo);
    out += "}}}";
}

} // namespace tarnu

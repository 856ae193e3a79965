// Host document, host delta, change classification and the host-change message.
#include "diagnostics/host_json.h"


#include "diagnostics/json_members.h"
#include "core/text_field.h"
#include "core/json_text.h"

namespace tarnu {

namespace {

const char* validatorName(std::uint8_t value) {
    static constexpr const char* NAMES[] = {nullptr, "pluginval", "clap-validator", "auval",
                                            "steinberg-validator", "tarnu-probe"};
    return value < sizeof NAMES / sizeof NAMES[0] ? NAMES[value] : nullptr;
}

const char* processModeName(std::uint8_t value) {
    static constexpr const char* NAMES[] = {"realtime", "offline", "prefetch"};
    return value < sizeof NAMES / sizeof NAMES[0] ? NAMES[value] : "realtime";
}

void appendNumber(std::string& out, double value) { jsonAppendNumber(out, value); }

void appendTail(std::string& out, const HostFacts& f) {
    if (f.tailKind == static_cast<std::uint8_t>(HostTailKind::Infinite))
        jsonAppendQuoted(out, "infinite");
    else if (f.tailKind == static_cast<std::uint8_t>(HostTailKind::Samples))
        appendNumber(out, f.tailSamples);
    else
        jsonAppendQuoted(out, "unreported");
}

std::uint32_t heldBuses(const HostFacts& f) {
    return f.busCount < HostFacts::kMaxBuses ? f.busCount : HostFacts::kMaxBuses;
}

void appendBusesJson(std::string& out, const HostFacts& f) {
    out += '[';
    const std::uint32_t n = heldBuses(f);
    for (std::uint32_t i = 0; i < n; ++i) {
        const HostBusFact& bus = f.buses[i];
        if (i != 0) out += ',';
        out += "{\"id\":";
        appendJsonQuotedField(out, bus.id);
        out += ",\"direction\":";
        jsonAppendQuoted(out, bus.isInput != 0 ? "input" : "output");
        out += ",\"channels\":";
        appendNumber(out, bus.channels);
        out += ",\"active\":";
        appendJsonBool(out, bus.active != 0);
        if (!fieldText(bus.layout).empty()) {
            out += ",\"layout\":";
            appendJsonQuotedField(out, bus.layout);
        }
        out += '}';
    }
    out += ']';
}

bool busesDiffer(const HostFacts& a, const HostFacts& b) {
    if (a.busCount != b.busCount) return true;
    const std::uint32_t n = heldBuses(b);
    for (std::uint32_t i = 0; i < n; ++i) {
        const HostBusFact& x = a.buses[i];
        const HostBusFact& y = b.buses[i];
        if (x.isInput != y.isInput || x.channels != y.channels || x.active != y.active ||
            fieldText(x.id) != fieldText(y.id) ||
            fieldText(x.layout) != fieldText(y.layout))
            return true;
    }
    return false;
}

bool tailDiffers(const HostFacts& a, const HostFacts& b) {
    return a.tailKind != b.tailKind || a.tailSamples != b.tailSamples;
}

bool bypassChanged(const HostFacts& previous, const HostFacts& current) {
    return current.bypassKnown == 1 &&
           (previous.bypassKnown != 1 || previous.bypassed != current.bypassed);
}

} // namespace

void writeDiagnosticHostJson(std::string& out, const HostFacts& f) {
    out += '{';
    bool first = true;
    appendJsonTextIfAny(out, first, "hostName", f.hostName);
    appendJsonTextIfAny(out, first, "hostVersion", f.hostVersion);
    appendJsonTextIfAny(out, first, "hostPath", f.hostPath);
    if (const char* validator = validatorName(f.validatorHost)) {
        appendJsonKey(out, first, "validatorHost");
        jsonAppendQuoted(out, validator);
    }
    appendJsonKey(out, first, "sampleRate");
    appendNumber(out, f.sampleRate);
    appendJsonKey(out, first, "maxBlockFrames");
    appendNumber(out, f.maxBlockFrames);
    if (f.lastBlockFrames >= 0) {
        appendJsonKey(out, first, "lastBlockFrames");
        appendNumber(out, f.lastBlockFrames);
    }
    appendJsonKey(out, first, "processMode");
    jsonAppendQuoted(out, processModeName(f.processMode));
    appendJsonKey(out, first, "sampleSize");
    appendNumber(out, f.sampleSize);
    appendJsonKey(out, first, "latencySamples");
    appendNumber(out, f.latencySamples);
    appendJsonKey(out, first, "tailSamples");
    appendTail(out, f);
    if (f.internalSampleRate > 0) {
        appendJsonKey(out, first, "internalSampleRate");
        appendNumber(out, f.internalSampleRate);
    }
    appendJsonKey(out, first, "buses");
    appendBusesJson(out, f);
    if (f.bypassKnown == 1) {
        appendJsonKey(out, first, "bypassed");
        appendJsonBool(out, f.bypassed != 0);
    }
    out += '}';
}

bool writeDiagnosticHostDeltaJson(std::string& out, const HostFacts& p, const HostFacts& c) {
    std::string members;
    bool first = true;
    if (p.sampleRate != c.sampleRate) {
        appendJsonKey(members, first, "sampleRate");
        appendNumber(members, c.sampleRate);
    }
    if (p.maxBlockFrames != c.maxBlockFrames) {
        appendJsonKey(members, first, "maxBlockFrames");
        appendNumber(members, c.maxBlockFrames);
    }
    if (p.lastBlockFrames != c.lastBlockFrames && c.lastBlockFrames >= 0) {
        appendJsonKey(members, first, "lastBlockFrames");
        appendNumber(members, c.lastBlockFrames);
    }
    if (p.processMode != c.processMode) {
        appendJsonKey(members, first, "processMode");
        jsonAppendQuoted(members, processModeName(c.processMode));
    }
    if (p.sampleSize != c.sampleSize) {
        appendJsonKey(members, first, "sampleSize");
        appendNumber(members, c.sampleSize);
    }
    if (p.latencySamples != c.latencySamples) {
        appendJsonKey(members, first, "latencySamples");
        appendNumber(members, c.latencySamples);
    }
    if (tailDiffers(p, c)) {
        appendJsonKey(members, first, "tailSamples");
        appendTail(members, c);
    }
    if (p.internalSampleRate != c.internalSampleRate && c.internalSampleRate > 0) {
        appendJsonKey(members, first, "internalSampleRate");
        appendNumber(members, c.internalSampleRate);
    }
    if (busesDiffer(p, c)) {
        appendJsonKey(members, first, "buses");
        appendBusesJson(members, c);
    }
    if (bypassChanged(p, c)) {
        appendJsonKey(members, first, "bypassed");
        appendJsonBool(members, c.bypassed != 0);
    }
    if (first) return false;
    out += '{';
    out += members;
    out += '}';
    return true;
}

const char* diagnosticHostChangeKind(const HostFacts& p, const HostFacts& c) {
    if (p.sampleRate != c.sampleRate) return "sampleRateChanged";
    if (p.maxBlockFrames != c.maxBlockFrames) return "blockSizeChanged";
    if (busesDiffer(p, c)) return "busLayoutChanged";
    if (p.latencySamples != c.latencySamples) return "latencyChanged";
    if (tailDiffers(p, c)) return "tailChanged";
    if (p.processMode != c.processMode) return "processModeChanged";
    if (bypassChanged(p, c)) return "bypassChanged";
    if (p.lastBlockFrames != c.lastBlockFrames) return "blockSizeChanged";
    if (p.sampleSize != c.sampleSize) return "configured";
    if (p.internalSampleRate != c.internalSampleRate) return "sampleRateChanged";
    return nullptr;
}

bool writeDiagnosticHostChangedJson(std::string& out, const HostFacts& previous,
                                    const HostFacts& current, std::uint32_t seq, double timeMs) {
    std::string delta;
    if (!writeDiagnosticHostDeltaJson(delta, previous, current)) return false;
    const char* kind = diagnosticHostChangeKind(previous, current);
    out += "{\"type\":\"tarnu.hostChanged\",\"host\":";
    out += delta;
    if (kind != nullptr) {
        out += ",\"event\":{\"seq\":";
        appendNumber(out, static_cast<double>(seq));
        out += ",\"timeMs\":";
        appendNumber(out, timeMs);
        out += ",\"kind\":";
        jsonAppendQuoted(out, kind);
        out += '}';
    }
    out += '}';
    return true;
}

} // namespace tarnu

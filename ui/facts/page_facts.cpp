// Writes the page's facts at build time, so the page never keeps a copy of its own: the
// parameter table, the echo's delay rules and its own sample rate as page_facts.js, and manifest.json with the
// digest of the files it names.
//   page_facts facts OUT.js
//   page_facts manifest TEMPLATE UI_FOLDER OUT.json
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "echo_params.h"
#include "echo_processor.h"
#include "platform/sha256.h"
#include "params/parameter_table.h"

namespace {

std::string number(double v) {
    char text[64];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, v);
    return std::string(text, r.ptr);
}

std::string quoted(const char* text) {
    std::string out = "\"";
    for (const char* c = text ? text : ""; *c; ++c) {
        if (*c == '"' || *c == '\\')
            out += '\\';
        out += *c;
    }
    return out + "\"";
}

std::string factsScript() {
    std::string out =
        "// Generated at build time from the plug-in's parameter table and the echo's delay rules\n"
        "// and sample rate.\n"
        "window.BRISQUELLE_FACTS = {\n  \"params\": [\n";
    for (std::uint32_t i = 0; i < TARNU_PARAM_COUNT; ++i) {
        const tarnu_param_desc& d = TARNU_PARAMS[i];
        out += "    {\"path\":" + quoted(d.path) + ",\"title\":" + quoted(d.title) +
               ",\"group\":" + quoted(d.group) + ",\"min\":" + number(d.min) +
               ",\"max\":" + number(d.max) + ",\"step\":" + number(d.step) +
               ",\"default\":" + number(d.defaultValue) + ",\"units\":" + quoted(d.units) + "}";
        out += i + 1 < TARNU_PARAM_COUNT ? ",\n" : "\n";
    }
    out += "  ],\n  \"divisionBeats\": [";
    for (int i = 0; i < DIVISION_COUNT; ++i)
        out += (i ? "," : "") + number(static_cast<double>(DIVISION_BEATS[i]));
    out += "],\n  \"bpmMin\": " + number(BPM_MIN) + ",\n  \"bpmMax\": " + number(BPM_MAX) +
           ",\n  \"minDelaySeconds\": " + number(MIN_DELAY_SECONDS) +
           ",\n  \"maxDelaySeconds\": " + number(MAX_DELAY_SECONDS) +
           ",\n  \"maxFolds\": " + number(MAX_FOLDS) +
           ",\n  \"maxFeedback\": " + number(MAX_FEEDBACK) +
           ",\n  \"kernelSampleRate\": " + number(BRISQUELLE_SAMPLE_RATE) + "\n};\n";
    return out;
}

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// The string value of "key" in the manifest template (our own file: one member a line).
std::string member(const std::string& text, const std::string& key) {
    const std::string start = "\"" + key + "\": \"";
    const std::size_t at = text.find(start);
    if (at == std::string::npos)
        return std::string();
    const std::size_t from = at + start.size();
    return text.substr(from, text.find('"', from) - from);
}

int manifest(const std::string& templatePath, const std::string& folder, const std::string& outPath) {
    std::string text;
    if (!readFile(templatePath, text)) {
        std::fprintf(stderr, "page_facts: cannot read %s\n", templatePath.c_str());
        return 1;
    }
    std::istringstream names(member(text, "sha256Files"));
    std::string bytes;
    for (std::string name; names >> name;) {
        std::string file;
        if (!readFile(folder + "/" + name, file)) {
            std::fprintf(stderr, "page_facts: cannot read %s/%s\n", folder.c_str(), name.c_str());
            return 1;
        }
        bytes += file;
    }
    std::uint8_t digest[tarnu::platform::kSha256DigestBytes];
    tarnu::platform::sha256(bytes.data(), bytes.size(), digest);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t b : digest) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    const std::size_t at = text.find("@SHA256@");
    if (at == std::string::npos) {
        std::fprintf(stderr, "page_facts: %s has no @SHA256@\n", templatePath.c_str());
        return 1;
    }
    text.replace(at, 8, hex);
    return writeFile(outPath, text) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "facts" && argc == 3)
        return writeFile(argv[2], factsScript()) ? 0 : 1;
    if (mode == "manifest" && argc == 5)
        return manifest(argv[2], argv[3], argv[4]);
    std::fprintf(stderr, "usage: page_facts facts OUT.js | manifest TEMPLATE UI_FOLDER OUT.json\n");
    return 2;
}

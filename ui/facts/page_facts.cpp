// Writes the page's facts at build time, so the page never keeps a copy of its own: the
// parameter table, the echo's delay rules and its own sample rate as page_facts.js, and
// manifest.json with the digest of the files it names.
//   page_facts facts OUT.js
//   page_facts manifest TEMPLATE UI_FOLDER OUT.json
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "banks/sha256_hex.h"
#include "core/json_writer.h"
#include "echo_params.h"
#include "echo_processor.h"
#include "params/parameter_table.h"

namespace {

// The writer appends to the string it was given, so `facts` holds the finished JSON only after the
// last endObject(). It is then wrapped as an assignment to a global, which lets the page load it
// as an ordinary script, with no fetch or parse step.
std::string factsScript() {
  std::string facts;
  tarnu::JsonWriter json(facts);
  json.beginObject().key("params").beginArray();
  for (const tarnu_param_desc& d : TARNU_PARAMS) {
    json.beginObject();
    json.key("path").string(d.path).key("title").string(d.title).key("group").string(d.group);
    json.key("min").number(d.min).key("max").number(d.max).key("step").number(d.step);
    json.key("default").number(d.defaultValue).key("units").string(d.units);
    json.endObject();
  }
  json.endArray().key("divisionBeats").beginArray();
  for (const float beats : DIVISION_BEATS) json.number(static_cast<double>(beats));
  json.endArray();
  json.key("bpmMin").number(BPM_MIN).key("bpmMax").number(BPM_MAX);
  json.key("minDelaySeconds")
      .number(MIN_DELAY_SECONDS)
      .key("maxDelaySeconds")
      .number(MAX_DELAY_SECONDS);
  json.key("maxFolds").number(MAX_FOLDS).key("maxFeedback").number(MAX_FEEDBACK);
  json.key("kernelSampleRate").number(BRISQUELLE_SAMPLE_RATE);
  json.endObject();
  return "// Generated at build time from the plug-in's parameter table and the echo's delay rules\n"
         "// and sample rate.\n"
         "window.BRISQUELLE_FACTS = " +
         facts + ";\n";
}

// Binary mode keeps the bytes exactly as stored, which the digest in manifest() depends on. `out`
// is left untouched when the file cannot be opened; an empty file gives an empty string and true.
bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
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
  // The match is literal: one space after the colon, and the value must be a string. A missing key
  // yields an empty string.
  const std::string start = "\"" + key + "\": \"";
  const std::size_t at = text.find(start);
  if (at == std::string::npos) return std::string();
  const std::size_t from = at + start.size();
  // With the key at offset 4 and a 16-character `start`, `from` is 20; a closing quote at 30 gives
  // a length of 10. Escapes are not decoded, so the first quote ends the value.
  return text.substr(from, text.find('"', from) - from);
}

int manifest(const std::string& templatePath, const std::string& folder,
             const std::string& outPath) {
  std::string text;
  if (!readFile(templatePath, text)) {
    std::fprintf(stderr, "page_facts: cannot read %s\n", templatePath.c_str());
    return 1;
  }
  // Names are separated by whitespace, so a file name cannot contain a space. Their order matters:
  // the contents are joined in this order with nothing between them, and reordering the list
  // changes the digest.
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
  const std::string hex = tarnu::sha256Hex(bytes.data(), bytes.size());
  const std::size_t at = text.find("@SHA256@");
  if (at == std::string::npos) {
    std::fprintf(stderr, "page_facts: %s has no @SHA256@\n", templatePath.c_str());
    return 1;
  }
  // 8 is the length of the placeholder. Only its first occurrence is replaced; the rest of the
  // template is written out as it stands.
  text.replace(at, 8, hex);
  return writeFile(outPath, text) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // argc counts the program name, hence 3 and 5. Exit status 1 means a file or template problem, 2
  // a wrong command line.
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "facts" && argc == 3) return writeFile(argv[2], factsScript()) ? 0 : 1;
  if (mode == "manifest" && argc == 5) return manifest(argv[2], argv[3], argv[4]);
  std::fprintf(stderr, "usage: page_facts facts OUT.js | manifest TEMPLATE UI_FOLDER OUT.json\n");
  return 2;
}

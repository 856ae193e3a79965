// Writers and readers of the runtime-bank request and reply texts.
#include "banks/runtime_bank_texts.h"

#include <charconv>
#include <cmath>

#include "core/json_reader.h"

namespace tarnu {

namespace {

constexpr char kLine = '\n';
constexpr char kField = '\t';
constexpr char kPresetMark = '\x01';
constexpr char kItem = '\x1F';

// "%.17g" in the C locale, whatever locale the host has set.
void appendValue(std::string& out, double value) {
  char buffer[64];
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
  out.append(buffer, r.ptr);
}

// Splits `text` at every LF; a final LF yields one last, empty line.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t lf = text.find(kLine, start);
    if (lf == std::string::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, lf - start));
    start = lf + 1;
  }
}

void readPresetLine(const std::string& line, std::vector<StagedPreset>& presets) {
  const std::vector<std::string> fields = splitFields(line.substr(1), kField, 4);
  StagedPreset preset{fields[0], fields[1], fields[2], {}};
  const std::string& items = fields[3];
  size_t start = 0;
  while (start < items.size()) {
    size_t stop = items.find(kItem, start);
    if (stop == std::string::npos) stop = items.size();
    const std::string item = items.substr(start, stop - start);
    start = stop + 1;
    const size_t eq = item.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    double value = 0.0;
    Reader r = makeReader(item.data() + eq + 1, item.size() - eq - 1);
    if (!parseNumber(r, &value) || !std::isfinite(value)) continue;
    preset.params.emplace_back(item.substr(0, eq), value);
  }
  if (!preset.id.empty() && !preset.params.empty()) presets.push_back(std::move(preset));
}

}  // namespace

std::string writeRuntimeBankRequest(const RuntimeBankRequest& request) {
  std::string text = request.source;
  text += kLine;
  text += request.path;
  text += kLine;
  text += request.sha256;
  text += kLine;
  text += request.instrument;
  return text;
}

RuntimeBankRequest readRuntimeBankRequest(const void* text, size_t length) {
  const std::string all(static_cast<const char*>(text), text == nullptr ? 0 : length);
  std::string* fields[4];
  RuntimeBankRequest request;
  fields[0] = &request.source;
  fields[1] = &request.path;
  fields[2] = &request.sha256;
  fields[3] = &request.instrument;
  size_t start = 0;
  for (std::string* field : fields) {
    if (start > all.size()) break;
    const size_t lf = all.find(kLine, start);
    const size_t stop = lf == std::string::npos ? all.size() : lf;
    *field = all.substr(start, stop - start);
    start = lf == std::string::npos ? all.size() + 1 : lf + 1;
  }
  return request;
}

std::string encodeRuntimeBankReply(const char* status, const std::string& message,
                                   const StagedBank* bank) {
  std::string text = status != nullptr ? status : "";
  text += kLine;
  text += message;
  if (bank == nullptr) return text;
  text += kLine;
  text += bank->instrumentId;
  text += kField;
  text += bank->instrumentName;
  text += kField;
  text += bank->instrumentKind;
  for (const StagedPositioning& p : bank->positionings) {
    text += kLine;
    text += p.id;
    text += kField;
    text += p.name;
    text += kField;
    text += p.kind;
  }
  for (const StagedPreset& p : bank->presets) {
    text += kLine;
    text += kPresetMark;
    text += p.id;
    text += kField;
    text += p.name;
    text += kField;
    text += p.instrument;
    text += kField;
    for (size_t i = 0; i < p.params.size(); ++i) {
      if (i != 0) text += kItem;
      text += p.params[i].first;
      text += '=';
      appendValue(text, p.params[i].second);
    }
  }
  return text;
}

RuntimeBankReply readRuntimeBankReply(const void* text, size_t length) {
  const std::string all(static_cast<const char*>(text), text == nullptr ? 0 : length);
  RuntimeBankReply reply;
  const size_t first = all.find(kLine);
  reply.status = all.substr(0, first);
  reply.ok = reply.status == "ok";
  if (!reply.ok || first == std::string::npos) return reply;
  const size_t second = all.find(kLine, first + 1);
  if (second == std::string::npos) return reply;  // the message is not used
  const std::vector<std::string> rest = lines(all.substr(second + 1));
  for (size_t i = 0; i < rest.size(); ++i) {
    const std::string& line = rest[i];
    if (line.empty()) continue;
    if (line[0] == kPresetMark) {
      readPresetLine(line, reply.presets);
    } else if (i == 0) {
      const std::vector<std::string> fields = splitFields(line, kField, 3);
      reply.hasInstrument = true;
      reply.instrumentId = fields[0];
      reply.instrumentName = fields[1];
      reply.instrumentList = fields[2];
    } else {
      reply.positionings.push_back(line);
    }
  }
  return reply;
}

std::vector<std::string> splitFields(const std::string& line, char separator, size_t count) {
  std::vector<std::string> fields;
  if (count == 0) return fields;
  size_t pos = 0;
  while (fields.size() + 1 < count) {
    if (pos >= line.size()) break;
    const size_t sep = line.find(separator, pos);
    if (sep == std::string::npos) break;
    fields.push_back(line.substr(pos, sep - pos));
    pos = sep + 1;
  }
  fields.push_back(pos < line.size() ? line.substr(pos) : std::string());
  while (fields.size() < count) fields.push_back(std::string());
  return fields;
}

}  // namespace tarnu

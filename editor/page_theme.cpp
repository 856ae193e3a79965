// A small scan for the theme-color meta element; not an HTML parser, just enough for our page.
#include "page_theme.h"

#include <cctype>
#include <string>

namespace brisquelle_editor {

namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The value of attribute `name` inside one tag's text, quoted with ' or ".
std::optional<std::string> attribute(const std::string& tag, const char* name) {
  const std::string key = std::string(name) + "=";
  for (std::size_t at = tag.find(key); at != std::string::npos; at = tag.find(key, at + 1)) {
    if (at > 0 && !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
    const std::size_t open = at + key.size();
    if (open >= tag.size() || (tag[open] != '"' && tag[open] != '\'')) return std::nullopt;
    const std::size_t close = tag.find(tag[open], open + 1);
    if (close == std::string::npos) return std::nullopt;
    return tag.substr(open + 1, close - open - 1);
  }
  return std::nullopt;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<std::uint32_t> pageThemeColour(std::string_view html) {
  const std::string text = lowered(html);
  for (std::size_t at = text.find("<meta"); at != std::string::npos;
       at = text.find("<meta", at + 5)) {
    const std::size_t end = text.find('>', at);
    if (end == std::string::npos) return std::nullopt;
    const std::string tag = text.substr(at, end - at);
    if (attribute(tag, "name") != std::optional<std::string>("theme-color")) continue;
    const std::optional<std::string> content = attribute(tag, "content");
    if (!content || (content->size() != 7 && content->size() != 4) || (*content)[0] != '#')
      return std::nullopt;
    const bool shortForm = content->size() == 4;
    std::uint32_t rgb = 0;
    for (std::size_t i = 1; i < content->size(); ++i) {
      const int d = hexDigit((*content)[i]);
      if (d < 0) return std::nullopt;
      rgb = (rgb << 4) | static_cast<std::uint32_t>(d);
      if (shortForm) rgb = (rgb << 4) | static_cast<std::uint32_t>(d);
    }
    return rgb;
  }
  return std::nullopt;
}

}  // namespace brisquelle_editor

// The colour the page asks to be shown on before it paints: its <meta name="theme-color">.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace brisquelle_editor {

// 0xRRGGBB from the first theme-color meta element's "#rrggbb" or "#rgb" content; nothing when
// the page has none or it is not such a colour.
std::optional<std::uint32_t> pageThemeColour(std::string_view html);

}  // namespace brisquelle_editor

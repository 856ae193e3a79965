// The frames between the plug view and its editor process: a 4-byte little-endian length, then
// that many bytes, the first of which names the frame's kind and the rest its payload.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnu::editor_link {

// Version of the frame set, sent in the editor process's Ready frame; the plug-in refuses an
// editor program that speaks another.
constexpr int kProtocolVersion = 2;

// The editor program's only argument when the plug-in asks whether it can start at all: it
// exits at once with 0 (its libraries loaded).
constexpr const char* kCheckOption = "--check";

// Longest frame either side sends or accepts (kind byte and payload).
constexpr std::uint32_t kMaxFrameBytes = 4u << 20;
// Most bytes one side keeps queued for a peer that is not reading.
constexpr std::size_t kMaxQueuedBytes = 16u << 20;

namespace kind {
// Plug-in to editor process.
constexpr char kEmbed = 'E';    // the host's X window id, decimal
constexpr char kSize = 'S';     // "width height" in device pixels
constexpr char kScale = 'Z';    // the content scale factor, decimal
constexpr char kDeliver = 'M';  // one controller message for the page, JSON text
// Editor process to plug-in.
constexpr char kReady = 'R';  // "version window-id": the window exists, the page is loading
constexpr char kPost = 'P';   // one message the page posted, as posted
constexpr char kTrouble =
    'T';  // a failure the editor recovers from (the page reloads), a short text
constexpr char kFailed = 'X';  // why the editor cannot show and is ending, a short text
}  // namespace kind

}  // namespace tarnu::editor_link

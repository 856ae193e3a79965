// Frame channel over a non-blocking stream socket. Writes use MSG_NOSIGNAL: a peer that died
// must not raise SIGPIPE in the host.
#include "editor/frame_channel.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "editor/editor_frames.h"

namespace tarnu::editor_link {

void appendFrameLength(std::string& out, std::uint32_t length) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((length >> (8 * i)) & 0xFFu);
}

FrameChannel::FrameChannel(int fd) : socket(fd) {
    if (socket >= 0) {
        const int flags = fcntl(socket, F_GETFL);
        if (flags >= 0)
            fcntl(socket, F_SETFL, flags | O_NONBLOCK);
    }
}

FrameChannel::~FrameChannel() { close(); }

void FrameChannel::close() {
    if (socket >= 0)
        ::close(socket);
    socket = -1;
    out.clear();
    outSent = 0;
}

FrameChannel::SendResult FrameChannel::send(char kind, std::string_view payload) {
    if (socket < 0)
        return SendResult::kClosed;
    if (payload.size() + 1 > kMaxFrameBytes)
        return SendResult::kTooLong;
    if (queuedBytes() + payload.size() + 5 > kMaxQueuedBytes) {
        flush();
        if (queuedBytes() + payload.size() + 5 > kMaxQueuedBytes)
            return SendResult::kQueueFull;
    }
    appendFrameLength(out, static_cast<std::uint32_t>(payload.size() + 1));
    out += kind;
    out.append(payload.data(), payload.size());
    return flush() ? SendResult::kSent : SendResult::kClosed;
}

bool FrameChannel::flush() {
    if (socket < 0)
        return false;
    while (outSent < out.size()) {
        const ssize_t n =
            ::send(socket, out.data() + outSent, out.size() - outSent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            outSent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        return false;  // EPIPE, ECONNRESET: the peer is gone
    }
    if (outSent == out.size()) {
        out.clear();
        outSent = 0;
    } else if (outSent > (1u << 20) && outSent > out.size() / 2) {
        out.erase(0, outSent);
        outSent = 0;
    }
    return true;
}

bool FrameChannel::receive(const FrameHandler& onFrame, const DropHandler& onDrop,
                           std::size_t budget) {
    if (socket < 0)
        return false;
    char buffer[65536];
    std::size_t taken = 0;
    bool open = true;
    while (taken < budget) {
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            taken += static_cast<std::size_t>(n);
            std::size_t start = 0;
            if (skipping > 0) {
                const std::size_t skip =
                    skipping < static_cast<std::uint64_t>(n) ? static_cast<std::size_t>(skipping)
                                                             : static_cast<std::size_t>(n);
                skipping -= skip;
                start = skip;
            }
            in.append(buffer + start, static_cast<std::size_t>(n) - start);
            parse(onFrame, onDrop);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        open = false;  // 0: the peer closed its end; anything else: the socket failed
        break;
    }
    return open;
}

void FrameChannel::parse(const FrameHandler& onFrame, const DropHandler& onDrop) {
    std::size_t pos = 0;
    while (in.size() - pos >= 4) {
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i)
            length |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[pos + i])) << (8 * i);
        if (length == 0) {
            pos += 4;
            onDrop("empty frame", 0);
            continue;
        }
        if (length > kMaxFrameBytes) {
            // Discarded unread, so the frames after it still line up.
            pos += 4;
            const std::size_t here = in.size() - pos;
            if (here >= length) {
                pos += length;
            } else {
                skipping = length - here;
                pos = in.size();
            }
            onDrop("frame over the length limit", length);
            continue;
        }
        if (in.size() - pos - 4 < length)
            break;
        const std::string frame = in.substr(pos + 4, length);
        pos += 4 + length;
        onFrame(frame[0], std::string_view(frame).substr(1));
        if (socket < 0)  // the handler closed the channel
            break;
    }
    in.erase(0, pos);
}

} // namespace tarnu::editor_link

/*
 * Speaks sway's IPC protocol over a Unix stream socket. Connect opens the socket, Request sends
 * one framed message and reads on until a reply of the same type comes, and Subscribe is a request
 * that leaves the connection carrying events, which Poll takes one at a time. They share m_fd: a
 * failed write or read, or a bad header, closes it, and later calls then fail at once until
 * Connect succeeds again.
 */
#include "desktop/sway/SwayIpc.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
// 6 bytes of magic and two 32-bit fields make 14: the length lies at offset 6, the type at offset
// 10.
constexpr std::size_t kHeaderSize = sizeof kMagic + 8;
// A reply larger than this is no reply of sway's: the stream is out of step.
constexpr std::uint32_t kMaxPayload = 64u << 20;

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE; a SIGPIPE would end the
        // process by default.
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = read(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the peer closed the stream before the wanted bytes were complete, so it
        // counts as failure.
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
} // namespace

SwayIpc::~SwayIpc() {
    Close();
}

void SwayIpc::Close() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}

bool SwayIpc::Connect(const std::string& socketPath, std::string& error) {
    Close();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, because the copy below also takes the terminating
    // null.
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) {
        error = "the sway IPC socket path is empty or too long";
        return false;
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // The text is built before close(), which may change errno.
        error = "cannot reach sway at " + socketPath + ": " + std::strerror(errno);
        close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool SwayIpc::Send(SwayIpcType type, const std::string& payload) {
    if (m_fd < 0 || payload.size() > kMaxPayload) {
        return false;
    }
    char header[kHeaderSize];
    std::memcpy(header, kMagic, sizeof kMagic);
    const auto length = static_cast<std::uint32_t>(payload.size());
    const auto code = static_cast<std::uint32_t>(type);
    std::memcpy(header + sizeof kMagic, &length, 4);
    std::memcpy(header + sizeof kMagic + 4, &code, 4);
    if (!WriteAll(m_fd, header, sizeof header) || !WriteAll(m_fd, payload.data(), payload.size())) {
        // Part of the message may be out already, so the stream can't be taken up again at a
        // message boundary.
        Close();
        return false;
    }
    return true;
}

bool SwayIpc::ReadMessage(SwayIpcMessage& message) {
    char header[kHeaderSize];
    std::uint32_t length = 0;
    if (!ReadAll(m_fd, header, sizeof header) || std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        Close();
        return false;
    }
    std::memcpy(&length, header + sizeof kMagic, 4);
    std::memcpy(&message.type, header + sizeof kMagic + 4, 4);
    // Tested before the resize, so that a garbled length can't ask for gigabytes.
    if (length > kMaxPayload) {
        Close();
        return false;
    }
    message.payload.resize(length);
    if (!ReadAll(m_fd, message.payload.data(), length)) {
        Close();
        return false;
    }
    return true;
}

std::optional<std::string> SwayIpc::Request(SwayIpcType type, const std::string& payload) {
    if (!Send(type, payload)) {
        return std::nullopt;
    }
    SwayIpcMessage message;
    while (ReadMessage(message)) {
        if (message.type == static_cast<std::uint32_t>(type)) {
            return std::move(message.payload);
        }
    }
    return std::nullopt;
}

bool SwayIpc::Subscribe(const std::string& events) {
    const std::optional<std::string> reply = Request(SwayIpcType::Subscribe, events);
    return reply && reply->find("true") != std::string::npos;
}

std::optional<SwayIpcMessage> SwayIpc::Poll() {
    if (m_fd < 0) {
        return std::nullopt;
    }
    // Sway writes each message whole; once its first byte is here the rest follows at once.
    pollfd ready{m_fd, POLLIN, 0};
    // The zero timeout returns at once. A hang-up or error also goes on to ReadMessage, whose
    // failed read closes the socket.
    if (poll(&ready, 1, 0) <= 0 || (ready.revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
        return std::nullopt;
    }
    SwayIpcMessage message;
    if (!ReadMessage(message)) {
        return std::nullopt;
    }
    return message;
}

// One connection to sway's IPC socket ($SWAYSOCK): requests with their replies, or, once
// subscribed, a stream of events. Messages are "i3-ipc", a 32-bit length and a 32-bit type in
// native byte order, then the JSON payload.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class SwayIpcType : std::uint32_t {
    RunCommand = 0,
    Subscribe = 2,
    GetOutputs = 3,
    GetTree = 4,
};

struct SwayIpcMessage {
    std::uint32_t type = 0; // events have the high bit set
    std::string payload;
};

class SwayIpc {
public:
    SwayIpc() = default;
    ~SwayIpc();
    SwayIpc(const SwayIpc&) = delete;
    SwayIpc& operator=(const SwayIpc&) = delete;

    // False with a reason when the socket cannot be reached.
    bool Connect(const std::string& socketPath, std::string& error);
    bool Connected() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

    // Sends the request and waits for its reply (events that come first are skipped). Nothing
    // when the connection failed.
    std::optional<std::string> Request(SwayIpcType type, const std::string& payload = {});
    // Subscribes to the events named in the JSON array, e.g. ["window"].
    bool Subscribe(const std::string& events);
    // The next message when one is whole in the socket now; never blocks.
    std::optional<SwayIpcMessage> Poll();

private:
    bool Send(SwayIpcType type, const std::string& payload);
    bool ReadMessage(SwayIpcMessage& message);
    void Close();

    int m_fd = -1;
};

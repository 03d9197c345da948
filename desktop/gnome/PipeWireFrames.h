// The frames of one PipeWire video node, in shared memory: a thread of PipeWire's own receives
// them, and the last one is kept, cropped to what the stream's metadata says is the window,
// since mutter sends nothing while the window does not change.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct pw_thread_loop;
struct pw_stream;

// A frame as the face keeps it: BGRx pixels, rows packed.
struct KeptFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    // Counts the frames received, so that a caller can tell a new one.
    std::uint64_t serial = 0;
};

// Copies the crop of a received buffer into `kept`. bgrx: whether the buffer holds B, G, R, x
// bytes (else R, G, B, x). The crop is clipped to the buffer; false when nothing is left.
bool KeepCroppedFrame(const std::uint8_t* data, int width, int height, std::int64_t stride,
                      bool bgrx, int cropX, int cropY, int cropW, int cropH, KeptFrame& kept);

class PipeWireFrames {
public:
    PipeWireFrames();
    ~PipeWireFrames();
    PipeWireFrames(const PipeWireFrames&) = delete;
    PipeWireFrames& operator=(const PipeWireFrames&) = delete;

    // Connects to the PipeWire daemon and to the node. False with the reason.
    bool Open(std::uint32_t node, std::string& error);
    // Copies the last frame, waiting up to `timeoutMs` for the first one. False with the reason
    // when none came or the stream has ended.
    bool LastFrame(KeptFrame& frame, int timeoutMs, std::string& error);
    // Whether the stream has ended or failed (the recorded window closed).
    bool Ended();

    // PipeWire's callbacks, on its thread.
    struct Callbacks;

private:
    struct State;
    std::unique_ptr<State> m_state;
    pw_thread_loop* m_loop = nullptr;
    pw_stream* m_stream = nullptr;
};

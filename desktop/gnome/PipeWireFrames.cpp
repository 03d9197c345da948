/*
 * Receives a PipeWire video stream on a thread loop and keeps the newest frame, cropped and in B,
 * G, R, x order. Open connects the stream and offers formats, ParamChanged stores the agreed one
 * and asks for buffers, Process copies usable buffers into State, and LastFrame hands a copy to
 * the caller's thread. The loop's lock guards the PipeWire objects, while State's mutex guards the
 * frame, the end flag and its reason.
 */
#include "desktop/gnome/PipeWireFrames.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>

#include <algorithm>
#include <chrono>
#include <cstring>

// Each edge is clamped by itself, and the far edges never fall below the near ones, so a crop
// outside the buffer has zero size, not a negative one. In a 100x80 buffer, a crop at -10,20 of
// size 50x100 gives left 0, right 40, top 20 and bottom 80, so 40x60 pixels are kept. On false,
// `kept` is unchanged, its serial included.
bool KeepCroppedFrame(const std::uint8_t* data, int width, int height, std::int64_t stride,
                      bool bgrx, int cropX, int cropY, int cropW, int cropH, KeptFrame& kept) {
    const int left = std::clamp(cropX, 0, width);
    const int top = std::clamp(cropY, 0, height);
    const int right = std::clamp(cropX + cropW, left, width);
    const int bottom = std::clamp(cropY + cropH, top, height);
    if (data == nullptr || right <= left || bottom <= top) {
        return false;
    }
    kept.width = right - left;
    kept.height = bottom - top;
    const std::size_t rowBytes = static_cast<std::size_t>(kept.width) * 4;
    kept.pixels.resize(rowBytes * static_cast<std::size_t>(kept.height));
    for (int y = 0; y < kept.height; ++y) {
        // Source rows lie `stride` bytes apart, padding included, while kept rows are packed. With
        // stride 512, top 20 and left 3, row y = 1 starts at 21 * 512 + 12 = 10764.
        const std::uint8_t* from =
            data + (top + y) * stride + static_cast<std::ptrdiff_t>(left) * 4;
        std::uint8_t* to = kept.pixels.data() + rowBytes * static_cast<std::size_t>(y);
        if (bgrx) {
            std::memcpy(to, from, rowBytes);
            continue;
        }
        // Swaps the first and third bytes: 10 20 30 255 becomes 30 20 10 255.
        for (int x = 0; x < kept.width; ++x) {
            to[x * 4] = from[x * 4 + 2];
            to[x * 4 + 1] = from[x * 4 + 1];
            to[x * 4 + 2] = from[x * 4];
            to[x * 4 + 3] = from[x * 4 + 3];
        }
    }
    // The first kept frame gets serial 1, so 0 means that none has come yet, which LastFrame
    // relies on.
    ++kept.serial;
    return true;
}

// What PipeWire's thread and the caller share, under the mutex.
struct PipeWireFrames::State {
    std::mutex mutex;
    std::condition_variable arrived;
    KeptFrame frame;
    bool ended = false;
    std::string failure;
    // The format agreed with mutter; written and read on PipeWire's thread only.
    spa_video_info_raw format{};
    // These are not under the mutex: they are touched with the loop locked, on the loop's own
    // thread, or while that thread is not running.
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    // PipeWire links this hook into the stream's listener list, so it has to outlive the stream.
    // The destructor destroys the stream before State is freed.
    spa_hook listener{};
};

// PipeWire calls these with the State pointer that Open gave to pw_stream_add_listener.
struct PipeWireFrames::Callbacks {
    static void StateChanged(void* data, pw_stream_state, pw_stream_state state,
                             const char* error) {
        auto& s = *static_cast<State*>(data);
        if (state != PW_STREAM_STATE_ERROR && state != PW_STREAM_STATE_UNCONNECTED) {
            return;
        }
        const std::lock_guard lock(s.mutex);
        // The flag and its reason are set under one lock, so a caller that sees `ended` also finds
        // the reason. The flag is never cleared.
        s.ended = true;
        s.failure = error != nullptr ? error : "the window's stream has ended";
        s.arrived.notify_all();
    }

    // Once the format is agreed: buffers in memory we can map, and the crop in each buffer.
    static void ParamChanged(void* data, std::uint32_t id, const spa_pod* param) {
        auto& s = *static_cast<State*>(data);
        if (param == nullptr || id != SPA_PARAM_Format ||
            spa_format_video_raw_parse(param, &s.format) < 0) {
            return;
        }
        // The pods are built in this stack buffer, so they are valid only until the function
        // returns.
        std::uint8_t space[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(space, sizeof(space));
        const spa_pod* params[2];
        // dataType is a mask with one bit per memory type. DMA-BUF is not among them, because
        // Process reads the pixels through a plain pointer.
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
        params[1] = static_cast<const spa_pod*>(
            spa_pod_builder_add_object(&builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
                                       SPA_PARAM_META_type, SPA_POD_Id(SPA_META_VideoCrop),
                                       SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_region))));
        pw_stream_update_params(s.stream, params, 2);
    }

    // A dequeued buffer goes back to the stream at the end whether or not its pixels were used;
    // keeping it would drain the stream's pool of buffers.
    static void Process(void* data) {
        auto& s = *static_cast<State*>(data);
        pw_buffer* buffer = pw_stream_dequeue_buffer(s.stream);
        if (buffer == nullptr) {
            return;
        }
        const spa_buffer* spa = buffer->buffer;
        const spa_data& plane = spa->datas[0];
        // Mutter sends buffers without pixels when only the pointer or the metadata changed.
        if (plane.data != nullptr && plane.chunk->size > 0 &&
            (plane.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) == 0) {
            const int width = static_cast<int>(s.format.size.width);
            const int height = static_cast<int>(s.format.size.height);
            spa_rectangle size{s.format.size.width, s.format.size.height};
            // Without valid crop metadata the whole buffer counts as the window.
            spa_region crop{{0, 0}, size};
            const auto* region = static_cast<const spa_meta_region*>(
                spa_buffer_find_meta_data(spa, SPA_META_VideoCrop, sizeof(spa_meta_region)));
            if (region != nullptr && spa_meta_region_is_valid(region)) {
                crop = region->region;
            }
            // A stride that is not positive is replaced by that of packed rows: a width of 1920
            // gives 7680 bytes.
            const std::int64_t stride =
                plane.chunk->stride > 0 ? plane.chunk->stride : std::int64_t{width} * 4;
            // The other formats that Open offers are RGBx and RGBA, so false here means R, G, B
            // order.
            const bool bgrx = s.format.format == SPA_VIDEO_FORMAT_BGRx ||
                              s.format.format == SPA_VIDEO_FORMAT_BGRA;
            const auto* pixels = static_cast<const std::uint8_t*>(plane.data) + plane.chunk->offset;
            const std::lock_guard lock(s.mutex);
            if (KeepCroppedFrame(pixels, width, height, stride, bgrx, crop.position.x,
                                 crop.position.y, static_cast<int>(crop.size.width),
                                 static_cast<int>(crop.size.height), s.frame)) {
                s.arrived.notify_all();
            }
        }
        pw_stream_queue_buffer(s.stream, buffer);
    }
};

namespace {
// PipeWire keeps a pointer to this table rather than a copy, so it has static lifetime. Events not
// set here stay null and are skipped.
const pw_stream_events kStreamEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = &PipeWireFrames::Callbacks::StateChanged;
    events.param_changed = &PipeWireFrames::Callbacks::ParamChanged;
    events.process = &PipeWireFrames::Callbacks::Process;
    return events;
}();
} // namespace

PipeWireFrames::PipeWireFrames() : m_state(std::make_unique<State>()) {
    pw_init(nullptr, nullptr);
}

// The stream and the core go under the loop's lock, since the thread may still be using them. The
// lock is released before the stop, which joins the thread; the context and the loop go once it
// has ended. The null checks cover an Open that failed partway.
PipeWireFrames::~PipeWireFrames() {
    if (m_loop == nullptr) {
        return;
    }
    pw_thread_loop_lock(m_loop);
    if (m_state->stream != nullptr) {
        pw_stream_destroy(m_state->stream);
    }
    if (m_state->core != nullptr) {
        pw_core_disconnect(m_state->core);
    }
    pw_thread_loop_unlock(m_loop);
    pw_thread_loop_stop(m_loop);
    if (m_state->context != nullptr) {
        pw_context_destroy(m_state->context);
    }
    pw_thread_loop_destroy(m_loop);
}

// A failure leaves whatever was made so far in m_loop and State for the destructor to release.
// True means only that the connection was requested: the format is agreed later, and a later
// failure shows up in LastFrame and Ended.
bool PipeWireFrames::Open(std::uint32_t node, std::string& error) {
    m_loop = pw_thread_loop_new("layercopier-frames", nullptr);
    if (m_loop == nullptr) {
        error = "PipeWire: no thread loop";
        return false;
    }
    State& s = *m_state;
    s.context = pw_context_new(pw_thread_loop_get_loop(m_loop), nullptr, 0);
    if (s.context == nullptr || pw_thread_loop_start(m_loop) < 0) {
        error = "PipeWire: no context";
        return false;
    }
    // The loop's thread is running from here on, so the lock is held until the stream is
    // connected, and each return before that has to unlock.
    pw_thread_loop_lock(m_loop);
    s.core = pw_context_connect(s.context, nullptr, 0);
    if (s.core == nullptr) {
        pw_thread_loop_unlock(m_loop);
        error = "PipeWire is not running in this session (pipewire and wireplumber)";
        return false;
    }
    s.stream = pw_stream_new(s.core, "layercopier",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                               "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    m_stream = s.stream;
    if (s.stream == nullptr) {
        pw_thread_loop_unlock(m_loop);
        error = "PipeWire: no stream";
        return false;
    }
    // Added before the connect, so that no state or format change is missed.
    pw_stream_add_listener(s.stream, &s.listener, &kStreamEvents, &s);

    // Raw 32-bit pixels of any size; mutter picks the size of the window's monitor.
    std::uint8_t space[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(space, sizeof(space));
    spa_rectangle defaultSize{1280, 720};
    spa_rectangle minSize{1, 1};
    spa_rectangle maxSize{16384, 16384};
    // A rate of 0/1 means no fixed rate; maxFramerate bounds it instead, from 1 to 1000 frames a
    // second with 60 preferred.
    spa_fraction noRate{0, 1};
    spa_fraction maxRate{60, 1};
    spa_fraction minMaxRate{1, 1};
    spa_fraction maxMaxRate{1000, 1};
    // In an enum choice the first value is the default and the alternatives follow, so BGRx stands
    // twice and the count is 5 for four formats.
    const spa_pod* format = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                               SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defaultSize, &minSize, &maxSize),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&noRate), SPA_FORMAT_VIDEO_maxFramerate,
        SPA_POD_CHOICE_RANGE_Fraction(&maxRate, &minMaxRate, &maxMaxRate)));
    // MAP_BUFFERS makes PipeWire map the memory, which is what gives Process a usable plane.data.
    const int connected = pw_stream_connect(
        s.stream, PW_DIRECTION_INPUT, node,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
        &format, 1);
    pw_thread_loop_unlock(m_loop);
    if (connected < 0) {
        error = "PipeWire refused the window's stream: " + std::string(std::strerror(-connected));
        return false;
    }
    return true;
}

bool PipeWireFrames::LastFrame(KeptFrame& frame, int timeoutMs, std::string& error) {
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    // Once a frame is kept this returns at once, so later calls give the last frame again and do
    // not wait for a newer one.
    s.arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&] { return s.frame.serial != 0 || s.ended; });
    // Checked before the frame: an ended stream fails even when a frame was kept.
    if (s.ended) {
        error = s.failure;
        return false;
    }
    if (s.frame.serial == 0) {
        error = "mutter sent no frame of the window";
        return false;
    }
    // Skips the copy when the caller already holds this frame. Serials count per object, so the
    // frame passed in should be new or last filled by this same object.
    if (frame.serial != s.frame.serial) {
        frame = s.frame;
    }
    return true;
}

bool PipeWireFrames::Ended() {
    const std::lock_guard lock(m_state->mutex);
    return m_state->ended;
}

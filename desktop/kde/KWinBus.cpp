/*
 * Talks to KWin over one sd-bus connection in two ways. For window reports, LoadScript has KWin
 * run a script that calls back into the object served by Open; the calls reach OnReport, and
 * through it m_reported, while Process or ProcessFor runs. For pixels, CaptureWindow and
 * CaptureArea supply their arguments to Capture, which passes KWin the write end of a pipe, learns
 * the size from the reply and then reads the rows. Open must succeed before the other calls, since
 * they use m_bus.
 */
#include "desktop/kde/KWinBus.h"

#include <fcntl.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "desktop/kde/KWinScript.h"

namespace {
constexpr char kKWinService[] = "org.kde.KWin";
constexpr char kScreenShotPath[] = "/org/kde/KWin/ScreenShot2";
constexpr char kScreenShotInterface[] = "org.kde.KWin.ScreenShot2";
// How long a capture's pixels may take to come through the pipe.
constexpr int kPipeTimeoutMs = 5000;
// What an unprivileged process may ask of a pipe (/proc/sys/fs/pipe-max-size by default).
constexpr int kPipeBytes = 1 << 20;

struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

// A bus error that frees itself.
struct BusError {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ~BusError() { sd_bus_error_free(&error); }
    // Prefers the message that came with the bus error. Without one, `result` is a negative errno
    // as sd-bus returns it, so -110 is looked up as 110, a timeout on Linux.
    std::string Text(int result) const {
        if (error.message != nullptr) {
            return error.message;
        }
        return std::strerror(-result);
    }
};

// Both ends of a pipe, each closed when its holder goes.
struct Pipe {
    int read = -1;
    int write = -1;
    ~Pipe() {
        CloseWrite();
        if (read >= 0) {
            close(read);
        }
    }
    // Setting -1 makes a second call harmless: Capture closes the write end early, and the
    // destructor must not close that number again, as it may belong to another descriptor by then.
    void CloseWrite() {
        if (write >= 0) {
            close(write);
            write = -1;
        }
    }
};

// Reads the expected bytes, or fewer when the writer closes its end first; false when they took
// longer than the timeout.
bool ReadAll(int fd, std::vector<std::uint8_t>& bytes, std::size_t expected) {
    // Sized in advance so that read can write straight into the vector; `have` counts the bytes
    // that are real so far.
    bytes.resize(expected);
    std::size_t have = 0;
    while (have < expected) {
        pollfd wait{fd, POLLIN, 0};
        // The timeout starts anew with each wait, so it limits how long the writer may stay
        // silent, not the whole transfer.
        const int ready = poll(&wait, 1, kPipeTimeoutMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the time ran out, a negative value that poll failed.
        if (ready <= 0) {
            return false;
        }
        const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        // End of file: no write end is open any more. The vector is cut to what came, and the
        // caller tells a short capture by its size.
        if (got == 0) {
            bytes.resize(have);
            return true;
        }
        have += static_cast<std::size_t>(got);
    }
    return true;
}

// The numbers of a capture's results (a{sv}): width, height, stride and format.
bool ReadCaptureResults(sd_bus_message* reply, KWinCapture& capture, std::uint32_t& format) {
    if (sd_bus_message_enter_container(reply, SD_BUS_TYPE_ARRAY, "{sv}") < 0) {
        return false;
    }
    std::uint32_t width = 0, height = 0, stride = 0;
    // Entering returns 0 at the end of the array, which ends the loop.
    while (sd_bus_message_enter_container(reply, SD_BUS_TYPE_DICT_ENTRY, "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read(reply, "s", &key) < 0) {
            return false;
        }
        // Picks the variable that takes this entry's value. An unknown key gives null and its
        // value is skipped, so further entries in the results do no harm.
        std::uint32_t* number = std::strcmp(key, "width") == 0    ? &width
                                : std::strcmp(key, "height") == 0 ? &height
                                : std::strcmp(key, "stride") == 0 ? &stride
                                : std::strcmp(key, "format") == 0 ? &format
                                                                  : nullptr;
        // The variant has to be consumed either way: sd-bus does not leave a container that still
        // holds unread data.
        const int read = number != nullptr ? sd_bus_message_read(reply, "v", "u", number)
                                           : sd_bus_message_skip(reply, "v");
        if (read < 0 || sd_bus_message_exit_container(reply) < 0) {
            return false;
        }
    }
    if (sd_bus_message_exit_container(reply) < 0) {
        return false;
    }
    capture.width = static_cast<int>(width);
    capture.height = static_cast<int>(height);
    capture.stride = static_cast<std::ptrdiff_t>(stride);
    // Missing numbers are still 0 and fail here. A row needs four bytes a pixel, so a width of 100
    // takes a stride of at least 400; more is padding. A missing format is not noticed here: it
    // keeps the caller's 0, which IsBgraFormat turns down.
    return width > 0 && height > 0 && stride >= width * 4u;
}

// Runs inside sd_bus_process. `userdata` is the address of m_reported that Open registered, and
// `text` belongs to the message, so the callback gets a std::string copy. The empty reply
// completes the script's call.
int OnReport(sd_bus_message* message, void* userdata, sd_bus_error*) {
    const char* text = nullptr;
    const int read = sd_bus_message_read(message, "s", &text);
    if (read < 0) {
        return read;
    }
    (*static_cast<std::function<void(const std::string&)>*>(userdata))(text);
    return sd_bus_reply_method_return(message, nullptr);
}

// sd-bus keeps a pointer to this table rather than a copy, so it must live as long as the object
// is served. The method takes one string and returns nothing; the unprivileged flag lets ordinary
// callers use it.
const sd_bus_vtable kReportTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Windows", "s", "", OnReport, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// QImage formats whose memory is blue, green, red, alpha on a little-endian machine: RGB32,
// ARGB32 and ARGB32_Premultiplied.
bool IsBgraFormat(std::uint32_t format) {
    return format >= 4 && format <= 6;
}
} // namespace

// The order matters: unloading the script needs a live connection, and the object's slot goes
// before the bus. After a failed Open the pointers may still be null, which both sd-bus calls at
// the end accept.
KWinBus::~KWinBus() {
    if (m_scriptLoaded) {
        BusError error;
        sd_bus_call_method(m_bus, kKWinService, "/Scripting", "org.kde.kwin.Scripting",
                           "unloadScript", &error.error, nullptr, "s", m_pluginName.c_str());
    }
    if (!m_scriptPath.empty()) {
        unlink(m_scriptPath.c_str());
    }
    sd_bus_slot_unref(m_object);
    sd_bus_flush_close_unref(m_bus);
}

bool KWinBus::Open(std::function<void(const std::string&)> reported, std::string& error) {
    // Stored before the object is registered, because sd-bus is given the address of this member.
    // The class cannot be copied, so that address holds for its lifetime.
    m_reported = std::move(reported);
    int result = sd_bus_open_user(&m_bus);
    if (result < 0) {
        error = std::string("no session bus: ") + std::strerror(-result);
        return false;
    }
    // With no credentials asked for, this just checks that the name has an owner.
    if (sd_bus_get_name_creds(m_bus, kKWinService, 0, nullptr) < 0) {
        error = "KWin is not on the session bus";
        return false;
    }
    result = sd_bus_add_object_vtable(m_bus, &m_object, kKWinReportPath, kKWinReportInterface,
                                      kReportTable, &m_reported);
    if (result < 0) {
        error = std::string("cannot serve the window reports: ") + std::strerror(-result);
        return false;
    }
    return true;
}

bool KWinBus::LoadScript(const std::string& text, std::string& error) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = runtime != nullptr && *runtime != '\0' ? runtime : "/tmp";
    // The process id keeps two running instances apart: process 4242 gets the plugin
    // layercopier-4242 and the file layercopier-4242.js.
    m_pluginName = "layercopier-" + std::to_string(getpid());
    m_scriptPath = folder + "/" + m_pluginName + ".js";
    {
        // The inner scope closes the file before KWin is told to read it. The path is already in
        // m_scriptPath, so the destructor removes the file even after a failed write.
        std::ofstream out(m_scriptPath, std::ios::trunc);
        out << text;
        // Flushing here brings out a write error, such as a full disk, while it can still be
        // reported.
        if (!out.flush()) {
            error = "cannot write the KWin script to " + m_scriptPath;
            return false;
        }
    }
    BusError busError;
    sd_bus_message* reply = nullptr;
    int result = sd_bus_call_method(m_bus, kKWinService, "/Scripting", "org.kde.kwin.Scripting",
                                    "loadScript", &busError.error, &reply, "ss",
                                    m_scriptPath.c_str(), m_pluginName.c_str());
    const Message loaded(reply);
    std::int32_t id = -1;
    if (result < 0 || sd_bus_message_read(reply, "i", &id) < 0 || id < 0) {
        error = "KWin did not load our script: " + busError.Text(result);
        return false;
    }
    // Set before the start call, so that the destructor unloads the script even when starting it
    // fails.
    m_scriptLoaded = true;
    // start() runs every loaded script that is not running yet: ours.
    BusError startError;
    result = sd_bus_call_method(m_bus, kKWinService, "/Scripting", "org.kde.kwin.Scripting",
                                "start", &startError.error, nullptr, "");
    if (result < 0) {
        error = "KWin did not start our script: " + startError.Text(result);
        return false;
    }
    return true;
}

void KWinBus::Process() {
    // Each call handles at most one step and returns a positive number while there was something
    // to do; zero or an error ends the loop. The flush then sends the replies that were queued
    // meanwhile.
    while (sd_bus_process(m_bus, nullptr) > 0) {
    }
    sd_bus_flush(m_bus);
}

bool KWinBus::ProcessFor(int timeoutMs) {
    Process();
    // Messages already here were handled first, so the wait is for new ones. sd_bus_wait counts
    // microseconds: 250 ms becomes 250000. It returns 0 when the time passes quietly, which counts
    // as success.
    const int result = sd_bus_wait(m_bus, static_cast<std::uint64_t>(timeoutMs) * 1000);
    Process();
    return result >= 0;
}

int KWinBus::Fd() const {
    return sd_bus_get_fd(m_bus);
}

std::string KWinBus::UniqueName() const {
    const char* name = nullptr;
    return sd_bus_get_unique_name(m_bus, &name) >= 0 ? name : "";
}

bool KWinBus::CaptureWindow(const std::string& uuid, KWinCapture& capture, std::string& error) {
    return Capture(
        "CaptureWindow",
        [&uuid](sd_bus_message* call) {
            // The 1 after the uuid is the number of options in the a{sv}; the last 1 is the
            // boolean true for include-decoration.
            return sd_bus_message_append(call, "sa{sv}", uuid.c_str(), 1, "include-decoration", "b",
                                         1);
        },
        capture, error);
}

bool KWinBus::CaptureArea(int x, int y, int w, int h, KWinCapture& capture, std::string& error) {
    return Capture(
        "CaptureArea",
        [&](sd_bus_message* call) {
            // The closing 0 stands for an empty a{sv}: no options are sent.
            return sd_bus_message_append(call, "iiuua{sv}", x, y, static_cast<std::uint32_t>(w),
                                         static_cast<std::uint32_t>(h), 0);
        },
        capture, error);
}

bool KWinBus::Capture(const char* method, const std::function<int(sd_bus_message*)>& arguments,
                      KWinCapture& capture, std::string& error) {
    // Cleared first so that RefusedByKWin speaks of this capture and not an earlier one.
    m_refused = false;
    Pipe pipe;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        error = std::string("no pipe for the capture: ") + std::strerror(errno);
        return false;
    }
    pipe.read = ends[0];
    pipe.write = ends[1];
    // A larger pipe takes a frame in fewer reads; the default stays where the system refuses.
    fcntl(pipe.read, F_SETPIPE_SZ, kPipeBytes);
    sd_bus_message* call = nullptr;
    int result = sd_bus_message_new_method_call(m_bus, &call, kKWinService, kScreenShotPath,
                                                kScreenShotInterface, method);
    Message callHolder(call);
    // `arguments` appends the leading parameters and the pipe comes last, as "h", for which the
    // message keeps a duplicate of the descriptor. The assignments keep the first negative result
    // for the error text.
    if (result < 0 || (result = arguments(call)) < 0 ||
        (result = sd_bus_message_append(call, "h", pipe.write)) < 0) {
        error = std::string("cannot ask KWin for a capture: ") + std::strerror(-result);
        return false;
    }
    BusError busError;
    sd_bus_message* reply = nullptr;
    // Blocks until KWin answers; 0 selects sd-bus's default timeout.
    result = sd_bus_call(m_bus, call, 0, &busError.error, &reply);
    const Message replyHolder(reply);
    // KWin holds its own copy of the write end: ours, and the message's, must go for the read
    // to end.
    pipe.CloseWrite();
    callHolder.reset();
    if (result < 0) {
        const char* name = busError.error.name != nullptr ? busError.error.name : "";
        // The error name is searched for a part of it, so the prefix before NoAuthorized does not
        // matter. A denial by the bus itself counts as a refusal too.
        m_refused = std::strstr(name, "NoAuthorized") != nullptr ||
                    sd_bus_error_has_name(&busError.error, SD_BUS_ERROR_ACCESS_DENIED);
        error = "KWin refused the capture: " + busError.Text(result);
        return false;
    }
    std::uint32_t format = 0;
    if (!ReadCaptureResults(reply, capture, format)) {
        error = "KWin's capture came without its size";
        return false;
    }
    if (!IsBgraFormat(format)) {
        error = "KWin's capture came in an unknown pixel format (" + std::to_string(format) + ")";
        return false;
    }
    // The stride counts, not the width: 7680 bytes a row and 1080 rows make 8294400 bytes.
    const std::size_t bytes = static_cast<std::size_t>(capture.stride) * capture.height;
    // ReadAll also returns true when the writer stopped early, hence the second check on the size.
    if (!ReadAll(pipe.read, capture.pixels, bytes) || capture.pixels.size() < bytes) {
        error = "KWin's capture did not come through whole";
        return false;
    }
    return true;
}

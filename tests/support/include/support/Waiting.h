#pragma once
// Waiting for what a test expects to happen. A passing test never waits the patience out, so it is
// generous: a loaded machine can be slow to schedule a library thread, to deliver a frame or to
// start a console host. Windows in which something must NOT happen stay short and explicit.

#include <chrono>
#include <cstdlib>
#include <functional>

namespace support {

// How much slower than a quiet machine this run may be: BREVIX_PATIENCE_SCALE, which scripts/test
// measures before the build (the processor share a few busy loops get, and the load per CPU) and
// logs; 1 when unset, at most 10.
inline double PatienceScale() {
    static const double scale = [] {
        const char* text = std::getenv("BREVIX_PATIENCE_SCALE");
        const double read = text ? std::strtod(text, nullptr) : 1.0;
        return read >= 1.0 ? (read <= 10.0 ? read : 10.0) : 1.0;
    }();
    return scale;
}

// Ten seconds on a quiet machine, scaled to this run's machine. Not a constant: a value read once at
// start-up (an inline variable, so it is initialised before the file-scope values that copy it).
inline const std::chrono::milliseconds kPatience{static_cast<std::chrono::milliseconds::rep>(10000 * PatienceScale())};

// A bound on how long something the test times may take, given as on a quiet machine: grown by the
// run's scale, so that load does not pass it.
inline std::chrono::milliseconds Scaled(std::chrono::milliseconds quiet) {
    return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(quiet.count() * PatienceScale()));
}

// The same for a wait given in milliseconds (a message pump's, a Win32 wait's).
inline unsigned long ScaledMs(unsigned long quietMs) {
    return static_cast<unsigned long>(quietMs * PatienceScale());
}

// Polls until the condition holds; false when the time-out passes first.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kPatience);

}  // namespace support

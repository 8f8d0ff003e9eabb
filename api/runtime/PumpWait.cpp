#include "runtime/PumpWait.h"

#include <cstdlib>

namespace capi {
namespace {

thread_local bool windowless = false;
thread_local int heldMessages = 0;  // HeldMessages alive on the thread

}  // namespace

void MarkWindowlessThread() { windowless = true; }

bool OnWindowlessThread() { return windowless; }

HeldMessages::HeldMessages() { ++heldMessages; }
HeldMessages::~HeldMessages() { --heldMessages; }
bool MessagesHeld() { return heldMessages > 0; }

void BVT_Delay(uint32_t milliseconds) { Sleep(milliseconds); }

uint32_t SecondMs(const char* variable) {
    char value[16];
    const DWORD length = GetEnvironmentVariableA(variable, value, sizeof value);
    if (length == 0 || length >= sizeof value) return 1000;
    char* end = nullptr;
    const unsigned long ms = std::strtoul(value, &end, 10);
    return *end == 0 && ms >= 1 && ms <= 1000 ? uint32_t(ms) : 1000;
}

}  // namespace capi

#include "RunSeconds.h"

#include <windows.h>

#include <cstdlib>

namespace hostio {

uint32_t SecondMs(const char* variable) {
    char value[16];
    const DWORD length = GetEnvironmentVariableA(variable, value, sizeof value);
    // Digits alone: strtoul would also take leading blanks and a sign.
    if (length == 0 || length >= sizeof value || value[0] < '0' || value[0] > '9') return 1000;
    char* end = nullptr;
    const unsigned long ms = std::strtoul(value, &end, 10);
    return *end == 0 && ms >= 1 && ms <= 1000 ? uint32_t(ms) : 1000;
}

}  // namespace hostio

#include "driverpipe/PipeChannel.h"

namespace driverpipe {

namespace {

constexpr wchar_t kDefaultPipe[] = L"\\\\.\\pipe\\brevix-driver";
constexpr DWORD kBusyWaitMs = 2000;
constexpr int kConnectTries = 20;

bool ReadMessage(HANDLE channel, Bytes* message) {
    message->clear();
    for (;;) {
        uint8_t chunk[16384];
        DWORD read = 0;
        const BOOL done = ReadFile(channel, chunk, sizeof chunk, &read, nullptr);
        message->insert(message->end(), chunk, chunk + read);
        if (done) return true;
        if (GetLastError() != ERROR_MORE_DATA) return false;
    }
}

}  // namespace

std::wstring PipeName() {
    wchar_t name[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"BREVIX_DRIVER_PIPE", name, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return kDefaultPipe;
    return name;
}

HANDLE ConnectChannel(DWORD* error) {
    const std::wstring name = PipeName();
    for (int attempt = 0; attempt < kConnectTries; ++attempt) {
        HANDLE channel = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (channel != INVALID_HANDLE_VALUE) {
            DWORD mode = PIPE_READMODE_MESSAGE;
            if (SetNamedPipeHandleState(channel, &mode, nullptr, nullptr)) return channel;
            *error = GetLastError();
            ::CloseHandle(channel);
            return INVALID_HANDLE_VALUE;
        }
        *error = GetLastError();
        // Every instance of the pipe is serving another connection: wait for one to come free.
        if (*error != ERROR_PIPE_BUSY || !WaitNamedPipeW(name.c_str(), kBusyWaitMs)) break;
    }
    if (*error == ERROR_PATH_NOT_FOUND || *error == ERROR_BAD_PATHNAME) *error = ERROR_FILE_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
}

// The request goes out and its answer comes back in one call of the pipe (each call is a trip
// through the system, and a download makes tens of thousands of them); an answer longer than the
// buffer is read on to its end.
bool Transact(HANDLE channel, const Request& request, Reply* reply) {
    Bytes message = EncodeRequest(request);
    Bytes answer(4096);
    DWORD read = 0;
    if (TransactNamedPipe(channel, message.data(), DWORD(message.size()), answer.data(), DWORD(answer.size()), &read,
                          nullptr)) {
        answer.resize(read);
    } else {
        if (GetLastError() != ERROR_MORE_DATA) return false;
        answer.resize(read);
        Bytes rest;
        if (!ReadMessage(channel, &rest)) return false;
        answer.insert(answer.end(), rest.begin(), rest.end());
    }
    if (answer.size() < 8) return false;
    *reply = DecodeReply(answer);
    return true;
}

}  // namespace driverpipe

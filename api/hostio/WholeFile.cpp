/*
 * Reads a stream in 64 KiB blocks into a byte vector and empties the vector once the bytes would
 * pass the limit. ReadWholeFile opens a path in binary mode, closes it on every return, and
 * succeeds only on a complete read.
 */
#include "WholeFile.h"

#include <memory>
#include <new>

namespace hostio {

FileRead ReadFileUpTo(std::FILE* file, size_t limit, std::vector<uint8_t>* bytes) {
    bytes->clear();
    if (!file) return FileRead::Failed;
    // Read by blocks: a stream's length is not known in advance.
    uint8_t buffer[65536];
    try {
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            // The vector never holds more than limit, so the subtraction cannot wrap. With limit
            // 100000 and 65536 bytes held, only 34464 remain, so a second full block returns
            // TooLarge.
            if (got > limit - bytes->size()) {
                std::vector<uint8_t>().swap(*bytes);
                return FileRead::TooLarge;
            }
            bytes->insert(bytes->end(), buffer, buffer + got);
        }
    } catch (const std::bad_alloc&) {
        std::vector<uint8_t>().swap(*bytes);
        return FileRead::Failed;
    }
    // A zero fread means either end of file or an error, and ferror tells the two apart.
    return std::ferror(file) ? FileRead::Failed : FileRead::Read;
}

bool ReadWholeFile(const wchar_t* path, size_t limit, std::vector<uint8_t>* bytes) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(path ? _wfopen(path, L"rb") : nullptr, std::fclose);
    return file && ReadFileUpTo(file.get(), limit, bytes) == FileRead::Read;
}

}  // namespace hostio

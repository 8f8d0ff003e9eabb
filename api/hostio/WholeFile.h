#pragma once
// Reading a whole image file into memory, for the downloads of both device libraries.

#include <cstdint>
#include <cstdio>
#include <vector>

namespace hostio {

enum class FileRead {
    Read,      // the whole file is in the bytes
    Failed,    // reading failed, or the memory for the bytes could not be had
    TooLarge,  // the file holds more than the limit: the bytes are empty
};

// The file's bytes from its current position to its end, when they are at most `limit`: a longer
// file is read no further than the limit and a block beyond, so that a file of any size that the
// operator picks costs neither the memory nor the time of reading it whole.
FileRead ReadFileUpTo(std::FILE* file, size_t limit, std::vector<uint8_t>* bytes);
// The whole file at `path`, when it holds at most `limit` bytes; false when it cannot be opened or
// read, or is longer.
bool ReadWholeFile(const wchar_t* path, size_t limit, std::vector<uint8_t>* bytes);

}  // namespace hostio

#pragma once
// The FPGA image file and its preparation for the serial flash, shared by BrevixCAPI and
// BrevixT_WIN7.
//
// A file is an image when it starts with "POF" or with 55 AA 55 AA. Its data window runs from the
// first run of 16 bytes 0xFF (offset 0 when there is none) to the first run of 256 bytes 0xFF that
// begins at or after offset 0xE0000 (the end of the file when there is none); a run counts only
// when it lies wholly inside the file. The flash takes the window bit-reversed (bit 7 becomes
// bit 0 ...): window byte k goes to flash address k.
//
// The end run is the format's one sign of a whole image: a window that runs to the file's end
// has none, and is a file cut short (or no image for this flash). A whole image's window always
// reaches 0xE0000, since its end is searched for from there.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fpgaimage {

constexpr size_t kStartRun = 16;
constexpr size_t kEndRun = 256;
constexpr size_t kEndSearchFrom = 0xE0000;

// The box both libraries show for a Cut image.
constexpr char kIncompleteImageText[] = "FPGA image incomplete!";

// What a download reads of a file beyond the longest window it can take: the header before the
// window, the end run and whatever follows it, with room to spare. A longer file is no image for
// that route, and is refused without being read whole.
constexpr size_t kFileSlack = 1024 * 1024;
// The longest file for the serial flash: a window that fills all of it (2 MiB), and the slack.
constexpr size_t kLargestFlashFile = 2 * 1024 * 1024 + kFileSlack;

struct Window {
    size_t start = 0;
    size_t end = 0;
    size_t Length() const { return end - start; }
};

// False for a file of neither kind, and for one too short to hold its mark.
bool HasImageMark(const uint8_t* data, size_t size);
size_t FindDataStart(const uint8_t* data, size_t size);
size_t FindDataEnd(const uint8_t* data, size_t size, size_t searchFrom = kEndSearchFrom);
uint8_t ReverseBits(uint8_t value);

// Pages of the serial flash that a window fills: 256 bytes each, the last one shorter.
uint32_t PageCount(const Window& window);
// A window fits the serial flash when it fills at least one page and at most all 8192: the page
// numbers of a longer one would wrap, and its tail would overwrite the first pages.
bool FitsFlash(const Window& window);
// The window of a file of `fileSize` bytes ends at its end run, which lies inside the file.
bool IsWhole(const Window& window, size_t fileSize);

enum class Preparation {
    Ready,          // the window is bit-reversed and fits the serial flash
    NotAnImage,     // neither mark: the image is untouched
    Cut,            // the window is bit-reversed, but runs to the file's end: a file cut short
    UnfitForFlash,  // the window is bit-reversed, but empty or longer than the serial flash
};

// The bytes of `pages` whole flash pages from the window's start, as a download that programs a
// fixed number of pages writes them: the prepared image's bytes where the file has them, 0xFF (what
// erased flash holds) past the file's end, so that a short file is never read past its end.
std::vector<uint8_t> PagesFromStart(const std::vector<uint8_t>& image, const Window& window, uint32_t pages);

// Checks the mark, finds the window, bit-reverses it in place, and checks that it is whole and
// that it fits the serial flash. A library that writes the serial flash programs only a Ready image;
// the USB-attached units store their image elsewhere and take a whole UnfitForFlash one as well,
// unless its window is empty. No library sends a Cut one anywhere. The libraries search for the
// end from the format's offset; a fuzzer moves it nearer, to explore the same search on files a
// fraction of the size.
Preparation PrepareImage(std::vector<uint8_t>& image, Window* window, size_t endSearchFrom = kEndSearchFrom);

}  // namespace fpgaimage

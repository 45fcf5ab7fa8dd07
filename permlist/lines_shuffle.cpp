// The sources and masks of the versions that shuffle (lines_shuffle.h).

#include "lines_shuffle.h"

#include <cstring>

namespace shuffle
{

// Bytes from one text's place in the source to the next.
static size_t slot(const Lines &lines)
{
    return lines.halves == 1 ? 3 : TEXT_MAX;
}

size_t tail_bytes(const Lines &)
{
    return 32;
}

// The last text's eight bytes end inside the source.
static_assert(TEXT_MAX * (TAIL - 1) + sizeof Text::bytes <= 32);

void put_tail(const Lines &lines, const Text *const *texts, unsigned char *source)
{
    for (int t = 0; t < TAIL; t++)
        memcpy(source + slot(lines) * static_cast<size_t>(t), texts[t]->bytes, sizeof texts[t]->bytes);
}

size_t entry_bytes(const Lines &lines)
{
    return 32 * static_cast<size_t>(lines.halves);
}

void put_entry(const Lines &lines, const unsigned char *arrangement, const size_t *widths,
               unsigned char *mask)
{
    memset(mask, 0x80, entry_bytes(lines));
    size_t at = mask_window(lines) - 1;
    for (int t = 0; t < TAIL; t++)
        at -= widths[t];
    for (int t = 0; t < TAIL; t++) {
        int which = arrangement[t];
        for (size_t b = 0; b < widths[which]; b++, at++) {
            size_t from = slot(lines) * static_cast<size_t>(which) + b;
            mask[32 * (from / 16) + at] = static_cast<unsigned char>(from % 16);
        }
    }
}

} // namespace shuffle

// The sources and masks of the shuffled ends (lines_shuffle.h).

#include "lines_shuffle.h"

#include <cstring>

namespace shuffle
{

static size_t stride(const Lines &lines)
{
    return lines.halves == 1 ? ONE_HALF_TEXT_MAX : TEXT_MAX;
}

size_t tail_bytes(const Lines &)
{
    return SOURCE;
}

// The last text's eight bytes end inside the source; with one half, every
// text's own bytes stand in the first part.
static_assert(TEXT_MAX * (TAIL - 1) + sizeof Text::bytes <= SOURCE);
static_assert(ONE_HALF_TEXT_MAX * TAIL <= PART);

void put_tail(const Lines &lines, const Text *const *texts, unsigned char *source)
{
    for (int t = 0; t < TAIL; t++)
        memcpy(source + stride(lines) * static_cast<size_t>(t), texts[t]->bytes, sizeof texts[t]->bytes);
}

size_t entry_bytes(const Lines &lines)
{
    return entry_bytes(lines.halves);
}

void put_entry(const Lines &lines, const unsigned char *arrangement, const size_t *widths,
               unsigned char *mask)
{
    memset(mask, 0x80, entry_bytes(lines));
    size_t at = mask_span(lines) - 1;
    for (int t = 0; t < TAIL; t++)
        at -= widths[t];
    for (int t = 0; t < TAIL; t++) {
        int which = arrangement[t];
        for (size_t b = 0; b < widths[which]; b++, at++) {
            size_t from = stride(lines) * static_cast<size_t>(which) + b;
            mask[MASK * (from / PART) + at] = static_cast<unsigned char>(from % PART);
        }
    }
}

} // namespace shuffle

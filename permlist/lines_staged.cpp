// The staging areas and places of the versions without a byte shuffle
// (lines_staged.h).

#include "lines_staged.h"

namespace staged
{

// The five texts alone, and with one half a pair for each ordered two.
static_assert(TAIL == 5, "the places of pairs are 16 bits for 30 slots of five texts");
static size_t stage_slots(const Lines &lines)
{
    return lines.halves == 1 ? TAIL + TAIL * TAIL : TAIL;
}

static size_t stage_slot(const Lines &lines)
{
    return window(lines.halves) + 8;
}

// The first window, the slots, and room for a load that starts in the last.
size_t tail_bytes(const Lines &lines)
{
    return window(lines.halves) + stage_slot(lines) * stage_slots(lines) + 32;
}

void put_tail(const Lines &lines, const Text *const *texts, unsigned char *staging)
{
    // The texts are read once, into locals: stores through the staging area
    // could otherwise alter them, for all the compiler knows.
    uint64_t bytes[TAIL];
    size_t len[TAIL];
    static_assert(sizeof bytes[0] == sizeof texts[0]->bytes);
    for (int t = 0; t < TAIL; t++) {
        memcpy(&bytes[t], texts[t]->bytes, sizeof bytes[t]);
        len[t] = texts[t]->len;
    }
    const size_t stage = stage_slot(lines);
    unsigned char *slot = staging + window(lines.halves);
    for (int t = 0; t < TAIL; t++, slot += stage)
        memcpy(slot, &bytes[t], sizeof bytes[t]);
    if (lines.halves != 1)
        return;
    for (int t = 0; t < TAIL; t++)
        for (int u = 0; u < TAIL; u++, slot += stage)
            if (t != u) {
                memcpy(slot, &bytes[t], sizeof bytes[t]);
                memcpy(slot + len[t], &bytes[u], sizeof bytes[u]);
            }
}

size_t entry_bytes(const Lines &)
{
    return ENTRY;
}

// Where in the staging area a load of the line's last bytes puts its texts
// where the arrangement wants them: two by two and then the last one while
// the texts fit one half, and one by one otherwise.
void put_entry(const Lines &lines, const unsigned char *a, const size_t *widths, unsigned char *m)
{
    const size_t win = window(lines.halves), stage = stage_slot(lines);
    size_t at = win - 1;
    for (int t = 0; t < TAIL; t++)
        at -= widths[t];
    memset(m, 0, entry_bytes(lines));
    if (lines.halves == 2) {
        for (int t = 0; t < TAIL; t++) {
            m[t] = static_cast<unsigned char>(stage * a[t] + win - at);
            at += widths[a[t]];
        }
        return;
    }
    const size_t slots[3] = {TAIL + TAIL * static_cast<size_t>(a[0]) + a[1],
                             TAIL + TAIL * static_cast<size_t>(a[2]) + a[3], a[4]};
    const size_t lengths[3] = {widths[a[0]] + widths[a[1]], widths[a[2]] + widths[a[3]], widths[a[4]]};
    for (int i = 0; i < 3; i++) {
        const size_t place = stage * slots[i] + win - at;
        m[2 * i] = static_cast<unsigned char>(place & 0xff);
        m[2 * i + 1] = static_cast<unsigned char>(place >> 8);
        at += lengths[i];
    }
}

} // namespace staged

// Writes a given number of bytes made of ready-made 30-byte lines, copying
// them into its block before each write: what filling a buffer costs at the
// speed one core can store, with nothing to compute. The block size matches
// the generator's.
//
// usage: storelimit BYTES
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

static constexpr size_t BLOCK = 256 * 1024;

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    unsigned long long left = strtoull(argv[1], nullptr, 10);
    static const char line[] = "0: 0 1 2 3 4 5 6 7 8 9 10 11 \n";
    static_assert(sizeof line - 1 == 30);
    // The source holds whole lines; BLOCK is not a multiple of 30, so each
    // block is taken from the source at the offset where the last one ended.
    char *source = static_cast<char *>(malloc(BLOCK + 30));
    char *block = static_cast<char *>(malloc(BLOCK));
    for (size_t i = 0; i < BLOCK + 30; i++)
        source[i] = line[i % 30];
    size_t phase = 0;
    while (left > 0) {
        size_t n = left < BLOCK ? left : BLOCK;
        memcpy(block, source + phase, n);
        // Keep the compiler from dropping the copy.
        asm volatile("" : : "r"(block) : "memory");
        for (size_t done = 0; done < n;) {
            ssize_t w = write(STDOUT_FILENO, block + done, n - done);
            if (w < 0)
                return 1;
            done += static_cast<size_t>(w);
        }
        phase = (phase + n) % 30;
        left -= n;
    }
    return 0;
}

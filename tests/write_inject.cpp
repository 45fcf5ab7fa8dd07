// Loaded into the generator with LD_PRELOAD, to show what its writes to
// standard output look like and how it copes with what a write may do:
//
// WRITE_RECORD=FILE appends a line to FILE for every write to standard
// output, "write ASKED TOOK EOL" (the bytes asked for, the bytes taken or -1,
// and 1 when the bytes asked for end with a newline), and one for every
// request to resize a pipe, "widen DESCRIPTOR BYTES".
//
// WRITE_SHORT makes writes to standard output take fewer bytes than asked:
// "one" a byte a call, "prime" at most 4093 bytes, "random" a random count
// between one and all. Every fourth call (at random in "random") fails with
// EINTR before it writes anything, as a call interrupted by a signal does.
//
// WRITE_FAIL=ERROR:K lets K writes to standard output take their bytes and
// fails every later one with ERROR, EIO or ENOSPC, as a failing disk does.

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

typedef ssize_t (*WriteFn)(int, const void *, size_t);

static WriteFn real_write;
static int record_fd = -1;
static const char *short_mode = nullptr;
static int fail_errno = 0;
static long fail_after = -1;
static long writes_taken = 0;
static unsigned long calls = 0;
static unsigned long long rng_state = 20270102;

// The library is for the generator alone; nothing it might start inherits it.
[[gnu::constructor]] static void set_up()
{
    real_write = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
    unsetenv("LD_PRELOAD");
    if (const char *path = getenv("WRITE_RECORD"))
        record_fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    short_mode = getenv("WRITE_SHORT");
    if (const char *fail = getenv("WRITE_FAIL")) {
        const char *colon = strchr(fail, ':');
        if (colon != nullptr) {
            fail_errno = strncmp(fail, "EIO:", 4) == 0 ? EIO : strncmp(fail, "ENOSPC:", 7) == 0 ? ENOSPC : 0;
            fail_after = atol(colon + 1);
        }
    }
}

static void record(const char *fmt, ...)
{
    if (record_fd < 0)
        return;
    char line[96];
    va_list ap;
    va_start(ap, fmt);
    int len = vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    if (len > 0)
        real_write(record_fd, line, static_cast<size_t>(len));
}

// A pseudo-random number (xorshift), the same sequence in every run.
static unsigned long long next_random()
{
    rng_state ^= rng_state << 13;
    rng_state ^= rng_state >> 7;
    rng_state ^= rng_state << 17;
    return rng_state;
}

// The bytes that this call takes of `asked`, or -1 with errno set.
static ssize_t injected(int fd, const void *buf, size_t asked)
{
    if (fail_errno != 0 && writes_taken >= fail_after) {
        errno = fail_errno;
        return -1;
    }
    size_t take = asked;
    if (short_mode != nullptr && asked > 0) {
        calls++;
        bool interrupted = false;
        if (strcmp(short_mode, "one") == 0) {
            interrupted = calls % 4 == 0;
            take = 1;
        } else if (strcmp(short_mode, "prime") == 0) {
            interrupted = calls % 4 == 0;
            take = asked < 4093 ? asked : 4093;
        } else if (strcmp(short_mode, "random") == 0) {
            interrupted = next_random() % 4 == 0;
            take = 1 + static_cast<size_t>(next_random() % asked);
        }
        if (interrupted) {
            errno = EINTR;
            return -1;
        }
    }
    ssize_t n = real_write(fd, buf, take);
    if (n > 0)
        writes_taken++;
    return n;
}

extern "C" ssize_t write(int fd, const void *buf, size_t count)
{
    if (fd != STDOUT_FILENO)
        return real_write(fd, buf, count);
    ssize_t n = injected(fd, buf, count);
    int error = errno;
    record("write %lu %ld %d\n", static_cast<unsigned long>(count), static_cast<long>(n),
           count > 0 && static_cast<const char *>(buf)[count - 1] == '\n');
    errno = error;
    return n;
}

// fcntl takes one argument more for some commands: an int or a pointer,
// which the calling conventions pass alike in the place of a pointer.
typedef int (*FcntlFn)(int, int, ...);

static int resize_noted(const char *name, int fd, int cmd, va_list ap)
{
    void *arg = va_arg(ap, void *);
#ifdef F_SETPIPE_SZ
    if (cmd == F_SETPIPE_SZ)
        record("widen %d %ld\n", fd, static_cast<long>(reinterpret_cast<intptr_t>(arg)));
#endif
    return reinterpret_cast<FcntlFn>(dlsym(RTLD_NEXT, name))(fd, cmd, arg);
}

extern "C" int fcntl(int fd, int cmd, ...)
{
    va_list ap;
    va_start(ap, cmd);
    int r = resize_noted("fcntl", fd, cmd, ap);
    va_end(ap);
    return r;
}

extern "C" int fcntl64(int fd, int cmd, ...)
{
    va_list ap;
    va_start(ap, cmd);
    int r = resize_noted("fcntl64", fd, cmd, ap);
    va_end(ap);
    return r;
}

// Loaded into the runner with LD_PRELOAD to make one system service fail, so
// that the runner's reports for failures that cannot be provoked from
// outside can be checked. FAULT_INJECT names the service: sigaction (for
// SIGINT only), fork (every way of making a process) or waitpid; or
// fork_interrupted: fork fails, and SIGINT arrives inside the failing call
// after errno is set, so that the runner's handler runs between the failure
// and its report; or vfork: every vfork fails, with EAGAIN as for a lack of
// resources, while fork works, so that the runner's fallback to a plain fork
// can be checked, line after line; or pipe: every pipe (pipe and pipe2)
// fails, with EMFILE as when the process has no descriptors to spare, so
// that the runner's start without the pipe that tells it how an exec went
// can be checked.

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// The faults are for the runner alone, so the library takes itself out of the
// environment that the runner's commands inherit. Those may be programs of
// another kind than the runner (a 32-bit runner, or an emulated ARM one,
// starts the host's 64-bit programs), whose loader would complain on standard
// error that it cannot load this library.
[[gnu::constructor]] static void keep_to_the_runner()
{
    unsetenv("LD_PRELOAD");
}

static bool failing(const char *name)
{
    const char *which = getenv("FAULT_INJECT");
    return which != nullptr && strcmp(which, name) == 0;
}

template <typename F> static F next(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

extern "C" int sigaction(int sig, const struct sigaction *act, struct sigaction *old)
{
    if (sig == SIGINT && failing("sigaction")) {
        errno = EINVAL;
        return -1;
    }
    return next<int (*)(int, const struct sigaction *, struct sigaction *)>("sigaction")(sig, act, old);
}

// Whether making a process is to fail; if so, errno is set as the failure
// leaves it, and in the interrupted mode SIGINT has been handled since.
static bool fork_fails()
{
    bool interrupted = failing("fork_interrupted");
    if (!interrupted && !failing("fork"))
        return false;
    errno = EAGAIN;
    if (interrupted)
        raise(SIGINT);
    return true;
}

extern "C" pid_t fork()
{
    if (fork_fails())
        return -1;
    return next<pid_t (*)()>("fork")();
}

// A vfork cannot be wrapped (its child would return through this frame), so
// a plain fork stands in for it; the runner's child only execs or exits.
extern "C" pid_t vfork()
{
    if (failing("vfork")) {
        errno = EAGAIN;
        return -1;
    }
    if (fork_fails())
        return -1;
    return next<pid_t (*)()>("fork")();
}

extern "C" int pipe(int fds[2])
{
    if (failing("pipe")) {
        errno = EMFILE;
        return -1;
    }
    return next<int (*)(int *)>("pipe")(fds);
}

#ifdef __linux__
extern "C" int pipe2(int fds[2], int flags)
{
    if (failing("pipe")) {
        errno = EMFILE;
        return -1;
    }
    return next<int (*)(int *, int)>("pipe2")(fds, flags);
}
#endif

extern "C" pid_t waitpid(pid_t pid, int *status, int options)
{
    if (failing("waitpid")) {
        errno = ECHILD;
        return -1;
    }
    return next<pid_t (*)(pid_t, int *, int)>("waitpid")(pid, status, options);
}

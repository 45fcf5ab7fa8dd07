// minish: reads one program name per line and runs it.
//
// Each line of standard input is the name of a program to run with no
// arguments, found along the search path. A line is read in pieces of at
// most LINE_BUF - 1 bytes, each a name of its own: a line of 4095 bytes or
// more and its newline names two programs or more. The runner waits for
// each, then prompts again, and ends with status 0 at the end of its input.
// The interrupt key does not end the runner: it answers with a notice and a
// new prompt and carries on with what it was doing.

#include "error_func.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// The line buffer: a piece of a line and its terminating NUL.
static constexpr int LINE_BUF = 4096;

// The notice is written straight to the descriptor in one call: the buffered
// stream that holds the prompt is not safe to touch from a handler.
static void sig_int(int)
{
    static const char notice[] = "interrupt\n%";
    int errno_save = errno;
    ssize_t ignored = write(STDOUT_FILENO, notice, sizeof notice - 1);
    (void)ignored;
    errno = errno_save;
}

// The handler stays installed after each delivery, holds back a second SIGINT
// while it runs, and lets the interrupted read or wait carry on rather than
// fail with EINTR.
static void install_handler()
{
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = sig_int;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    if (sigaction(SIGINT, &sa, nullptr) < 0)
        err_sys("signal error");
}

// A pipe whose two ends close when the process executes a program.
static int cloexec_pipe(int fds[2])
{
#ifdef __linux__
    // One call makes the pipe and sets the flag on both ends.
    return pipe2(fds, O_CLOEXEC);
#else
    // pipe2 is not everywhere: the flag is set after the pipe is made. That
    // is as safe here, since the runner has one thread and starts no program
    // in between.
    if (pipe(fds) < 0)
        return -1;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    return 0;
#endif
}

// Starts the named program the quick way: on Linux, vfork lends the runner's
// memory to the child until the program is executing instead of copying it.
// The child only execs, or, when that fails, writes one byte to the status
// pipe and leaves with _exit: it touches neither the runner's buffers nor
// its streams. The exec closes the pipe's write end in the child, so the
// runner's read of the pipe returns that byte when the exec failed and
// nothing when it worked, which holds just as well for a plain fork. For
// that read to end, the runner closes its own write end before it reads.
// Returns the child's process id, or -1 when the program could not be
// started this way, for whatever reason; the pipe is closed either way.
static pid_t spawn_command(char *line)
{
    char *argv[] = {line, nullptr};
    int status_pipe[2];
    if (cloexec_pipe(status_pipe) < 0)
        return -1;
#ifdef __linux__
    pid_t pid = vfork();
#else
    // vfork is no longer in POSIX and, where it remains, may be only a fork:
    // elsewhere this is a plain fork, and the pipe works the same.
    pid_t pid = fork();
#endif
    if (pid == 0) {
        execvp(line, argv);
        char failed = 1;
        ssize_t ignored = write(status_pipe[1], &failed, 1);
        (void)ignored;
        _exit(127);
    }
    close(status_pipe[1]);
    char failed = 0;
    bool exec_failed = pid > 0 && read(status_pipe[0], &failed, 1) == 1;
    close(status_pipe[0]);
    if (exec_failed) {
        int status;
        waitpid(pid, &status, 0);
        return -1;
    }
    return pid;
}

// Runs in a forked child: becomes the named program, or reports why it could
// not. A forked child holds a copy of the runner's output buffer, which its
// report flushes: the prompt characters waiting there come out again.
[[noreturn]] static void run_command(const char *line)
{
    execlp(line, line, static_cast<char *>(nullptr));
    err_ret("couldn't execute: %s", line);
    // The report has already flushed every stream. Leaving through _exit
    // skips the library's exit-time tidying of standard input: that would
    // seek the file offset, which this child shares with the runner, back to
    // where the runner's reading stood when the child was made, and the
    // runner would later read again the lines it has already run.
    _exit(127);
}

int main()
{
    char buf[LINE_BUF];

    install_handler();
    printf("%%");
    while (fgets(buf, LINE_BUF, stdin) != nullptr) {
        // The line ends at its first NUL byte; a final newline is dropped.
        size_t len = strlen(buf);
        if (len > 0 && buf[len - 1] == '\n')
            buf[len - 1] = '\0';

        // When the quick start fails, the program is tried again in a forked
        // child, which reports the failure if it fails again.
        pid_t pid = spawn_command(buf);
        if (pid < 0) {
            pid = fork();
            if (pid < 0)
                err_sys("fork error");
            if (pid == 0)
                run_command(buf);
        }

        int status;
        if (waitpid(pid, &status, 0) < 0)
            err_sys("waitpid error");
        printf("%%");
    }
    exit(0);
}

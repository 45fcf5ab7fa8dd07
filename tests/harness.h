// Running the programs under test as a user would: standard input from a
// pipe or a regular file, standard output and error captured whole, and the
// raw wait status kept for exact checks.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace harness
{

enum class Input { Pipe, File };

struct Result {
    std::string out;
    std::string err;
    int status = -1; // raw wait status
    bool timed_out = false;
};

inline bool exited(const Result &r, int code)
{
    return !r.timed_out && WIFEXITED(r.status) && WEXITSTATUS(r.status) == code;
}

inline bool killed(const Result &r, int sig)
{
    return !r.timed_out && WIFSIGNALED(r.status) && WTERMSIG(r.status) == sig;
}

inline std::string read_file(const std::string &path)
{
    std::string data;
    FILE *f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return data;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        data.append(buf, n);
    fclose(f);
    return data;
}

inline void write_file(const std::string &path, const std::string &data, mode_t mode = 0644)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0) {
        perror(path.c_str());
        abort();
    }
    for (size_t done = 0; done < data.size();) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n <= 0)
            abort();
        done += static_cast<size_t>(n);
    }
    close(fd);
    chmod(path.c_str(), mode);
}

// A fresh private directory, removed by remove_dir.
inline std::string make_temp_dir()
{
    const char *base = getenv("TMPDIR");
    std::string tmpl = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/mptest.XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr)
        abort();
    return buf.data();
}

inline void remove_dir(const std::string &dir)
{
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0)
        fprintf(stderr, "could not remove %s\n", dir.c_str());
}

// Waits for pid for at most `seconds`; kills it when the time is up.
inline int wait_for(pid_t pid, double seconds, bool *timed_out)
{
    struct timespec start, now, pause = {0, 1000000};
    clock_gettime(CLOCK_MONOTONIC, &start);
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return status;
        clock_gettime(CLOCK_MONOTONIC, &now);
        double elapsed = static_cast<double>(now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9;
        if (elapsed > seconds) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            *timed_out = true;
            return status;
        }
        nanosleep(&pause, nullptr);
    }
}

// The programs under test start directly or, when they are built for another
// machine, through the emulator that runs that machine's binaries.
// PROGRAM_LAUNCHER is then the emulator's command line, words separated by
// blanks, whose last word is the option that sets the argv[0] the program
// sees; the program's argv[0], its path and its other arguments follow it.
#ifdef PROGRAM_LAUNCHER
inline const char LAUNCHER[] = PROGRAM_LAUNCHER;
#else
inline const char LAUNCHER[] = "";
#endif

// Becomes the program at `path` with the arguments `argv` (argv[0] first, not
// empty) in the environment `env`, or in the current one when `env` is empty.
// Returns only when the program could not be started.
inline void exec_program(const std::string &path, const std::vector<std::string> &argv,
                         const std::vector<std::string> &env = {})
{
    std::vector<std::string> words;
    for (const char *p = LAUNCHER; *p != '\0';) {
        size_t n = strcspn(p, " ");
        if (n > 0)
            words.emplace_back(p, n);
        p += p[n] == '\0' ? n : n + 1;
    }
    std::string file = path;
    if (words.empty()) {
        words = argv;
    } else {
        file = words[0];
        words.push_back(argv[0]);
        words.push_back(path);
        words.insert(words.end(), argv.begin() + 1, argv.end());
    }
    std::vector<char *> args, envp;
    for (std::string &w : words)
        args.push_back(w.data());
    args.push_back(nullptr);
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    if (env.empty())
        execv(file.c_str(), args.data());
    else
        execve(file.c_str(), args.data(), envp.data());
}

// Runs argv[0] (a path) with the given input. `env` replaces the environment
// when it is not empty.
inline Result run(const std::vector<std::string> &argv, const std::string &input, Input kind,
                  const std::vector<std::string> &env = {}, double seconds = 60)
{
    std::string dir = make_temp_dir();
    std::string in_path = dir + "/in", out_path = dir + "/out", err_path = dir + "/err";
    write_file(in_path, input);

    int pipefd[2] = {-1, -1};
    if (kind == Input::Pipe && pipe(pipefd) < 0)
        abort();

    pid_t writer = -1;
    if (kind == Input::Pipe) {
        writer = fork();
        if (writer == 0) {
            signal(SIGPIPE, SIG_IGN);
            close(pipefd[0]);
            for (size_t done = 0; done < input.size();) {
                ssize_t n = write(pipefd[1], input.data() + done, input.size() - done);
                if (n <= 0)
                    _exit(0);
                done += static_cast<size_t>(n);
            }
            _exit(0);
        }
    }

    pid_t pid = fork();
    if (pid == 0) {
        int in = kind == Input::Pipe ? pipefd[0] : open(in_path.c_str(), O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        for (int fd = 3; fd < 1024; fd++)
            close(fd);
        signal(SIGPIPE, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        exec_program(argv[0], argv, env);
        _exit(126);
    }
    if (kind == Input::Pipe) {
        close(pipefd[0]);
        close(pipefd[1]);
    }

    Result r;
    r.status = wait_for(pid, seconds, &r.timed_out);
    if (writer > 0) {
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
    }
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    remove_dir(dir);
    return r;
}

// Runs fn in a child process with its standard output and error captured,
// into one file when `merged`, so that their order can be checked.
inline Result run_fn(const std::function<void()> &fn, bool merged = false)
{
    std::string dir = make_temp_dir();
    std::string out_path = dir + "/out", err_path = merged ? out_path : dir + "/err";
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
        int err = merged ? out : open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        fn();
        fflush(nullptr);
        _exit(0);
    }
    Result r;
    r.status = wait_for(pid, 30, &r.timed_out);
    r.out = read_file(out_path);
    r.err = merged ? std::string() : read_file(err_path);
    remove_dir(dir);
    return r;
}

// Runs the program at `path`, given argv, with standard output a pipe, reads at most `max_lines` lines
// of it and closes the pipe, as a reader that stops early does. `setup` runs
// in the child just before the program starts (limits, signal dispositions).
inline Result run_lines(
    const std::string &path, const std::vector<std::string> &argv, size_t max_lines,
    const std::function<void()> &setup = [] {}, double seconds = 60)
{
    std::string dir = make_temp_dir();
    std::string err_path = dir + "/err";
    int pipefd[2];
    if (pipe(pipefd) < 0)
        abort();
    pid_t pid = fork();
    if (pid == 0) {
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(pipefd[1], 1);
        dup2(err, 2);
        for (int fd = 3; fd < 1024; fd++)
            close(fd);
        signal(SIGPIPE, SIG_DFL);
        setup();
        exec_program(path, argv);
        _exit(126);
    }
    close(pipefd[1]);
    Result r;
    size_t lines = 0;
    char buf[65536];
    while (lines < max_lines) {
        ssize_t n = read(pipefd[0], buf, sizeof buf);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n && lines < max_lines; i++) {
            r.out.push_back(buf[i]);
            if (buf[i] == '\n')
                lines++;
        }
    }
    close(pipefd[0]);
    r.status = wait_for(pid, seconds, &r.timed_out);
    r.err = read_file(err_path);
    remove_dir(dir);
    return r;
}

} // namespace harness

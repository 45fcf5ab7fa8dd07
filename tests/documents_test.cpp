// What the documents state and cite, against the tree, the code and runs of
// the programs: every path, test, preset, code name and commit that they
// cite exists; every figure that they give is the program's, each stated
// figure checked in every document that states it; the manual pages bear
// the project's version and the changelog's date. The checks are tried on
// small texts made to fail them, so that a check that weakens fails too.

#include "documents.h"
#include "harness.h"
#include "sink.h"
#include "write_limits.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{

const std::string ROOT = SOURCE_DIR;

Document document(const std::string &name)
{
    return {name, file_text(ROOT + "/" + name, false)};
}

// ---- What the tree has, for the citations --------------------------------

// The tree's files and folders, the text of its sources, and the names that
// they define, read from the sources rather than one build's lists: some
// tests and prefixes exist only in some builds.
struct Tree {
    std::set<std::string> paths;     // files and folders, from the top
    std::set<std::string> basenames; // their last components
    std::string sources;             // the text of every source file, the documents left out
    std::set<std::string> tests;     // Suite.Name, from TEST and add_test
    std::set<std::string> suites;    // Suite
    // A prefix of CTest's names (a version's or an emulated processor's) and
    // the suites that run under it.
    std::map<std::string, std::set<std::string>> prefixes;
    std::set<std::string> presets;
    std::vector<std::string> commits; // every commit's full name; empty without history
    std::string no_history;           // why commits are not checked, when they are not
};

bool is_source(const std::filesystem::path &p)
{
    static const std::set<std::string> kinds = {".cpp", ".h", ".def", ".cmake", ".json", ".py", ".sh", ".in"};
    return kinds.count(p.extension().string()) > 0 || p.filename() == "CMakeLists.txt" ||
           p.filename() == "run" || p.filename() == "description";
}

// The groups of each match of `pattern` in `text`, the whole match first; a
// group that took no part is empty.
using Groups = std::vector<std::vector<std::string>>;

Groups matches(const std::string &text, const std::string &pattern)
{
    Groups out;
    const std::regex re(pattern);
    for (auto m = std::sregex_iterator(text.begin(), text.end(), re); m != std::sregex_iterator(); ++m) {
        out.emplace_back();
        for (const auto &group : *m)
            out.back().push_back(group.str());
    }
    return out;
}

// A program of this machine (git), run to its end: its standard output, and
// its wait status in `status`. It starts directly, not through the
// emulator that starts the programs under test in a cross build.
std::string run_host(const std::vector<std::string> &argv, int &status)
{
    harness::Run run{.path = "", .setup = [argv] {
                         std::vector<char *> args;
                         for (const std::string &a : argv)
                             args.push_back(const_cast<char *>(a.c_str()));
                         args.push_back(nullptr);
                         execvp(args[0], args.data());
                         _exit(127);
                     }};
    run.name = argv[0];
    harness::Result r = harness::run(run);
    status = r.status;
    return r.out;
}

void read_commits(Tree &t)
{
    if (!std::filesystem::exists(ROOT + "/.git")) {
        t.no_history = "the tree is not a clone (no .git), as an unpacked archive";
        return;
    }
    int status;
    std::string shallow = run_host({"git", "-C", ROOT, "rev-parse", "--is-shallow-repository"}, status);
    if (!harness::exited(status, 0)) {
        t.no_history = "git cannot read the clone here (" + harness::describe(status) + ")";
        return;
    }
    if (shallow == "true\n") {
        t.no_history = "the clone is shallow";
        return;
    }
    std::string all = run_host({"git", "-C", ROOT, "rev-list", "--all"}, status);
    EXPECT_TRUE(harness::exited(status, 0)) << "git rev-list --all";
    std::istringstream lines(all);
    for (std::string line; std::getline(lines, line);)
        t.commits.push_back(line);
}

const Tree &tree()
{
    static Tree t;
    static bool read = false;
    if (read)
        return t;
    read = true;
    namespace fs = std::filesystem;
    for (auto it = fs::recursive_directory_iterator(ROOT); it != fs::recursive_directory_iterator(); ++it) {
        std::string rel = fs::relative(it->path(), ROOT).string();
        if (rel == "build" || it->path().filename() == ".git") {
            it.disable_recursion_pending();
            continue;
        }
        t.paths.insert(rel);
        t.basenames.insert(it->path().filename().string());
        if (it->is_regular_file() && is_source(it->path()))
            t.sources += "\n" + file_text(it->path().string(), false);
    }
    for (const auto &m : matches(t.sources, R"(\bTEST(?:_F|_P)?\(\s*(\w+),\s*(\w+)\))")) {
        t.tests.insert(m[1] + "." + m[2]);
        t.suites.insert(m[1]);
    }
    // CTest's own names: a literal one, or a prefix's variable and a name.
    std::map<std::string, std::set<std::string>> by_variable;
    for (const auto &m : matches(t.sources, R"(add_test\(NAME (?:\$\{(\w+)\}\.)?([\w.]+))")) {
        if (!m[1].empty()) {
            by_variable[m[1]].insert(m[2]);
        } else {
            t.tests.insert(m[2]);
            t.suites.insert(m[2].substr(0, m[2].find('.')));
        }
    }
    // add_permlist_tests("${VAR}." "Suite.*:Suite.*" ...)
    for (const auto &m : matches(t.sources, R"re(add_permlist_tests\("\$\{(\w+)\}\." "([^"]+)")re"))
        for (const auto &s : matches(m[2], R"((\w+)\.\*)"))
            by_variable[m[1]].insert(s[1]);
    // The versions' names (versions.def) are the prefix ${version}, the
    // emulated processors' (older_cpus) ${cpu}.
    const std::string versions = file_text(ROOT + "/permlist/versions.def", false);
    for (const auto &m : matches(versions, R"(ROW\((\w+),)"))
        t.prefixes[m[1]] = by_variable["version"];
    const std::string tests_cmake = file_text(ROOT + "/tests/CMakeLists.txt", false);
    for (const auto &line : matches(tests_cmake, R"(set\(older_cpus ([^)]*)\))"))
        for (const auto &m : matches(line[1], R"re("(\w+)=)re"))
            t.prefixes[m[1]] = by_variable["cpu"];
    const std::string presets = file_text(ROOT + "/CMakePresets.json", false);
    for (const auto &m : matches(presets, R"re("name": "([^"]+)")re"))
        t.presets.insert(m[1]);
    read_commits(t);
    return t;
}

// ---- The citations -------------------------------------------------------

enum class Cited { Path, Link, Test, Preset, Code, Commit };

// What a document cites, by the form of its text, one line at a time: the
// first group of each match is the citation.
const struct {
    Cited kind;
    const char *pattern;
} CITATIONS[] = {
    {Cited::Link, R"(\]\(([^)#\s]+))"},
    {Cited::Path, R"(`([^`\s]*/[^`\s]*|[^`\s/]+\.(?:cpp|h|md|py|cmake|def|json|sh|supp|txt|in|1))`)"},
    {Cited::Test, R"(`((?:[a-z0-9]+\.)?[A-Z]\w*\.(?:[A-Z]\w*|\*)?|[a-z0-9]+\.\*?)`)"},
    {Cited::Test, R"(--gtest_filter='?([\w.*]+))"},
    {Cited::Test, R"(-R '\^([\w.\\]+))"},
    {Cited::Preset, R"(--preset[= ]([a-z0-9-]+))"},
    {Cited::Preset, R"(`([a-z0-9-]+)` (?:preset|build)\b)"},
    {Cited::Preset, R"(^\| `([a-z0-9-]+)` \|)"},
    {Cited::Code, R"(`(?:-D)?(\w+(?:::\w+)*)(?:\([^`]*\)|=[^`]*)?`)"},
    {Cited::Code, R"(^\.B ([A-Z][A-Z0-9]*_\w+)$)"},
    {Cited::Commit, R"(\b([0-9a-f]{7,40})\b)"},
};

// Whether the `size` bytes at `at` are a whole word of `text`, or a macro
// that a compiler option defines or undefines (-DNAME, -UNAME).
bool is_word(const std::string &text, size_t at, size_t size)
{
    auto inner = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    bool option = at >= 2 && text[at - 2] == '-' && (text[at - 1] == 'D' || text[at - 1] == 'U');
    return (at == 0 || !inner(text[at - 1]) || option) &&
           (at + size >= text.size() || !inner(text[at + size]));
}

bool in_sources(const Tree &t, const std::string &name)
{
    for (size_t at = t.sources.find(name); at != std::string::npos; at = t.sources.find(name, at + 1))
        if (is_word(t.sources, at, name.size()))
            return true;
    return false;
}

// A word that a document writes for a name of its reader's choice, as in
// lines_NAME.cpp or storelimit_W.
bool has_placeholder(const std::string &text)
{
    return std::regex_search(
        text, std::regex(R"((^|[^A-Za-z])(NAME|VERSION|ARCH|PRESET|TARGET|DIR|W|N)([^A-Za-z]|$))"));
}

// Why the citation `what`, of the given kind, in the document `from`, does
// not hold; empty when it does or is not the kind's after all.
std::string fault(const Tree &t, Cited kind, std::string what, const std::string &from)
{
    namespace fs = std::filesystem;
    switch (kind) {
    case Cited::Link:
    case Cited::Path: {
        // Outside the tree: absolute, a build's or an install's, a web page.
        for (const char *outside : {"/", "~", "$", "build/", "share/", "http:", "https:"})
            if (what.rfind(outside, 0) == 0)
                return "";
        if (what.find('*') != std::string::npos || what.find(' ') != std::string::npos)
            return "";
        while (what.size() > 1 && what.back() == '/')
            what.pop_back();
        if (what == ".")
            return "";
        std::string beside = (fs::path(from).parent_path() / what).lexically_normal().string();
        if (t.paths.count(what) || t.paths.count(beside) ||
            (what.find('/') == std::string::npos && t.basenames.count(what)))
            return "";
        if (kind == Cited::Path && has_placeholder(what))
            return "";
        return "no such file or folder in the tree";
    }
    case Cited::Test: {
        std::string name = std::regex_replace(what, std::regex(R"(\\\.)"), ".");
        std::vector<std::string> parts;
        for (size_t at = 0;; at = name.find('.', at) + 1) {
            parts.push_back(name.substr(at, name.find('.', at) - at));
            if (name.find('.', at) == std::string::npos)
                break;
        }
        const std::set<std::string> *suites = nullptr;
        if (parts.size() >= 2 && t.prefixes.count(parts[0])) {
            suites = &t.prefixes.at(parts[0]);
            parts.erase(parts.begin());
        }
        // A word that ends a sentence (`Abort.`) is not a suite's name.
        if (suites == nullptr && parts.size() == 2 && parts[1].empty() &&
            std::isupper(static_cast<unsigned char>(parts[0][0])))
            return "";
        const bool any = parts.size() == 1 || parts[1].empty() || parts[1] == "*";
        if (parts[0] == "*" || parts[0].empty())
            return suites != nullptr ? "" : "no such prefix of CTest's names";
        if (suites != nullptr && !suites->count(parts[0]))
            return "the suite " + parts[0] + " does not run under that prefix (tests/CMakeLists.txt)";
        if (any ? t.suites.count(parts[0]) || suites != nullptr : t.tests.count(parts[0] + "." + parts[1]))
            return "";
        return "no TEST or add_test in the sources defines it";
    }
    case Cited::Preset:
        return t.presets.count(what) ? "" : "CMakePresets.json defines no such preset";
    case Cited::Code: {
        // Only names that cannot be a command's: with _ or ::, or CamelCase.
        bool name_like = what.find('_') != std::string::npos || what.find("::") != std::string::npos ||
                         std::regex_match(what, std::regex("[A-Z][a-z]\\w*"));
        if (!name_like)
            return "";
        for (size_t at = 0, to; at != std::string::npos; at = to == std::string::npos ? to : to + 2) {
            to = what.find("::", at);
            std::string part = what.substr(at, to == std::string::npos ? std::string::npos : to - at);
            if (!in_sources(t, part))
                return has_placeholder(what) ? "" : "the name " + part + " is in no source file";
        }
        return "";
    }
    case Cited::Commit: {
        if (!std::regex_search(what, std::regex("[0-9]")) || !std::regex_search(what, std::regex("[a-f]")))
            return "";
        if (t.commits.empty())
            return "";
        for (const std::string &c : t.commits)
            if (c.rfind(what, 0) == 0)
                return "";
        return "the repository has no such commit";
    }
    }
    return "";
}

// Every citation of a document that does not hold, one line each: the
// document, the line and what is wrong; its commits alone, or all else.
std::string citation_faults(const Tree &t, const Document &doc, bool commits = false)
{
    std::string out;
    std::istringstream lines(doc.text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        number++;
        for (const auto &c : CITATIONS)
            for (const auto &m : (c.kind == Cited::Commit) == commits ? matches(line, c.pattern) : Groups{}) {
                std::string why = fault(t, c.kind, m[1], doc.name);
                if (!why.empty())
                    out += "\n  " + doc.name + ":" + std::to_string(number) + ": " + m[1] + ": " + why;
            }
    }
    return out;
}

const char *const CITING[] = {
    "README.md",       "MAINTAINING.md",     "bench/results/README.md", "bench/results/permlist-zen3.md",
    "minish/minish.1", "permlist/permlist.1"};

TEST(Documents, CiteOnlyWhatTheTreeHas)
{
    const Tree &t = tree();
    for (const char *name : CITING)
        EXPECT_EQ(citation_faults(t, document(name)), "") << name << " cites what is not there";
}

// The commits, where the tree is a clone with its history.
TEST(Documents, CiteOnlyCommitsThatTheHistoryHas)
{
    const Tree &t = tree();
    if (t.commits.empty())
        GTEST_SKIP() << "the commits cited are not checked: " << t.no_history;
    for (const char *name : CITING)
        EXPECT_EQ(citation_faults(t, document(name), true), "")
            << name << " cites a commit that is not there";
    EXPECT_NE(citation_faults(t, {"MAINTAINING.md", "as 0123abc had it"}, true), "") << "a wrong commit";
}

// Each form of citation, cited wrong once, in a document of its own.
TEST(Documents, TheCitationCheckFindsEachWrongCitation)
{
    const Tree &t = tree();
    struct Sample {
        const char *what, *text;
    };
    const Sample wrong[] = {
        {"a file that is not there", "the loop is in `permlist/nosuch.cpp`"},
        {"a file beside the document that is not there", "see [the table](nosuch.md)"},
        {"a bare file name that is nowhere", "its helpers are in `nosuch_helpers.h`"},
        {"a test that no TEST defines", "as `Permlist.NoSuchTest` checks"},
        {"a suite that no TEST defines", "the tests `NoSuchSuite.*`"},
        {"a prefix that no build makes", "CTest's `avx512.*`"},
        {"a prefix alone that no build makes", "CTest's prefix `avx512.`"},
        {"a suite under a prefix that does not run it", "`avx2.Permlist.BrokenPipe`"},
        {"a test in a ctest filter", "    ctest -R '^Permlist\\.NoSuchTest$'"},
        {"a preset", "    cmake --preset nosuch"},
        {"a preset named in prose", "the `nosuch` preset"},
        // (Split here, so that this file does not define them.)
        {"a code name with _", "beside `no_such_"
                               "function`"},
        {"a code name with ::", "`harness::no_such_"
                                "run`"},
        {"a CamelCase code name", "its `NoSuch"
                                  "Ops`"},
    };
    for (const auto &w : wrong)
        EXPECT_NE(citation_faults(t, {"bench/results/README.md", w.text}), "") << w.what << ": " << w.text;
    const Sample right[] = {
        {"a command, not code", "`sudo` or `tee -i`"},
        {"an install path", "`share/man/man1` and `/usr/bin`"},
        {"a placeholder", "`lines_NAME.cpp`"},
        {"a test under its prefix", "`avx2.PermlistOutput.*` and `Nehalem.LineVersions`"},
        {"prefixes alone", "`avx2.` and `SandyBridge.`"},
        {"a word that ends a sentence", "it prints `Abort.` and fails"},
    };
    for (const auto &r : right)
        EXPECT_EQ(citation_faults(t, {"MAINTAINING.md", r.text}), "") << r.what << ": " << r.text;
}

// ---- The figures ---------------------------------------------------------

// The documents' own model of the output (permlist(1), the README's example):
// a header "1 N N! // ..." and N! lines "0: " followed by each packet and a
// blank, and a newline; for a count of 0 or less the header "1 N 1 // ..."
// and the line "0: ".
// The numbers pass 64 bits (20! lines of 89 bytes), and no integer type
// wider than that is in every build, so they are decimal digits here.
std::string times(const std::string &a, unsigned m)
{
    std::string out;
    unsigned long long carry = 0;
    for (size_t i = a.size(); i-- > 0;) {
        carry += static_cast<unsigned long long>(a[i] - '0') * m;
        out.insert(out.begin(), static_cast<char>('0' + carry % 10));
        carry /= 10;
    }
    for (; carry > 0; carry /= 10)
        out.insert(out.begin(), static_cast<char>('0' + carry % 10));
    size_t lead = out.find_first_not_of('0');
    return lead == std::string::npos ? "0" : out.substr(lead);
}

std::string plus(const std::string &a, const std::string &b)
{
    std::string out;
    int carry = 0;
    for (size_t i = 0; i < a.size() || i < b.size() || carry; i++) {
        carry +=
            (i < a.size() ? a[a.size() - 1 - i] - '0' : 0) + (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
        out.insert(out.begin(), static_cast<char>('0' + carry % 10));
        carry /= 10;
    }
    return out;
}

std::string factorial(int n)
{
    std::string f = "1";
    for (int i = 2; i <= n; i++)
        f = times(f, static_cast<unsigned>(i));
    return f;
}

const std::string COMMENT = " // numNodes(or hops) numPackets numSuccessfulRuns(or data sets)\n";

size_t line_bytes(int n)
{
    size_t len = std::string("0: \n").size();
    for (int i = 0; i < n; i++)
        len += std::to_string(i).size() + 1;
    return len;
}

std::string output_bytes(int n)
{
    std::string orders = n > 0 ? factorial(n) : "1";
    std::string header = "1 " + std::to_string(n) + " " + orders + COMMENT;
    return plus(std::to_string(header.size()), times(orders, static_cast<unsigned>(line_bytes(n))));
}

// A size as the documents round it: three digits, in the largest unit of
// 1000 that leaves at least one before the point ("87.1 MB", "205 GB"); or
// with `whole`, the unit's whole number ("8 MB").
std::string rounded(const std::string &bytes, bool whole = false)
{
    const char *units[] = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
    const size_t unit = (bytes.size() - 1) / 3, before = bytes.size() - 3 * unit;
    const size_t kept = whole ? before : std::max<size_t>(3, before);
    std::string digits = bytes.substr(0, kept);
    if (kept < bytes.size() && bytes[kept] >= '5')
        digits = plus(digits, "1");
    std::string text = digits.substr(0, before);
    if (kept > before)
        text += "." + digits.substr(before);
    return text + " " + units[unit];
}

std::string with_commas(const std::string &digits)
{
    std::string out;
    for (size_t i = 0; i < digits.size(); i++) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

harness::Result permlist(const std::vector<std::string> &args, size_t lines = SIZE_MAX)
{
    harness::Run run{.path = PERMLIST_BIN};
    run.argv = {"permlist"};
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    run.env = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
    if (lines != SIZE_MAX) {
        run.out = harness::Out::Lines;
        run.max_lines = lines;
    }
    return harness::run(run);
}

// The word `index` (from 0) of the first line of `text`.
std::string header_field(const std::string &text, int index)
{
    std::istringstream words(text.substr(0, text.find('\n')));
    std::string w;
    for (int i = 0; i <= index; i++)
        words >> w;
    return w;
}

// The statements of figures, by the words around them in the documents'
// prose. The same table serves the checks of the checks below.
const Statement PIPE_WRITE = {"a write into a pipe",
                              R"(Into a pipe (?:or a socket )?it writes at most (\d+) KiB\b)"};
const Statement FILE_WRITE = {"a write into a file", R"(Into a file it writes at most (\d+) KiB\b)"};
const Statement PIPE_SIZE = {"the pipe that the program asks for", R"(asks for a pipe of (\d+) MiB\b)"};
const Statement WRITER_BLOCK = {"the block of the benchmark's writer for pipes",
                                R"(blocks of (\d+) KiB (?:written )?whole)"};
const Statement WRITER_PIPE = {"the pipe of the benchmark's writer", R"(a pipe widened to (\d+) MiB\b)"};

std::vector<Document> documents(std::initializer_list<const char *> names)
{
    std::vector<Document> out;
    for (const char *n : names)
        out.push_back(document(n));
    return out;
}

// The block sizes and the pipe's width that the tests of the writes hold the
// program to are the code's, and every document that gives them states them.
TEST(Documents, WriteSizesAndThePipesWidthAreTheCodes)
{
    EXPECT_EQ(PIPE_BLOCK, DOCUMENTED_PIPE_WRITE) << "the block for a pipe, sink.h";
    EXPECT_EQ(BLOCK, DOCUMENTED_FILE_WRITE) << "the block for a file, sink.h";
    const std::string pipe_write = std::to_string(DOCUMENTED_PIPE_WRITE >> 10),
                      file_write = std::to_string(DOCUMENTED_FILE_WRITE >> 10),
                      pipe_size = std::to_string(DOCUMENTED_PIPE_SIZE >> 20);
    const auto users = documents({"README.md", "permlist/permlist.1"});
    EXPECT_TRUE(states(users, PIPE_WRITE, pipe_write));
    EXPECT_TRUE(states(users, FILE_WRITE, file_write));
    EXPECT_TRUE(states(users, PIPE_SIZE, pipe_size));
    const auto bench = documents({"bench/permlist_bench.py", "bench/results/README.md"});
    EXPECT_TRUE(states(bench, WRITER_BLOCK, pipe_write));
    EXPECT_TRUE(states(documents({"bench/permlist_bench.py"}), WRITER_PIPE, pipe_size));
}

// The sizes of the output that the documents give, against the model, and
// the model against the program's output at the small counts.
TEST(Documents, OutputSizesAreTheModelsAndTheProgramsOutput)
{
    for (int n : {-3, 0, 1, 2, 3, 4, 5, 6, 7, 8}) {
        harness::Result r = permlist({"-n", std::to_string(n)});
        ASSERT_TRUE(harness::exited(r, 0)) << "-n " << n;
        EXPECT_EQ(std::to_string(r.out.size()), output_bytes(n)) << "the bytes of -n " << n;
    }
    harness::Result r = permlist({});
    EXPECT_EQ(std::to_string(r.out.size()), output_bytes(5)) << "the bytes with no -n";

    const auto readme = documents({"README.md"}), manual = documents({"permlist/permlist.1"});
    EXPECT_TRUE(
        states(manual, {"the default's bytes", R"(bytes: (\d+) for the default of \d+\.)"}, output_bytes(5)));
    EXPECT_TRUE(states(readme, {"the default's bytes", R"(`permlist \| head -3` \(([\d,]+) bytes\))"},
                       with_commas(output_bytes(5))));
    EXPECT_TRUE(
        states(manual, {"count 0's bytes", R"((\d+) bytes for a \.I count of 0\.)"}, output_bytes(0)));
    EXPECT_TRUE(states(manual, {"the line of count 0", R"(and a line of (\d+) bytes)"},
                       std::to_string(line_bytes(0))));
    const std::string header0 = "1 0 1" + COMMENT;
    EXPECT_TRUE(states(manual, {"the header's fixed bytes", R"(The header has (\d+) bytes plus the digits)"},
                       std::to_string(header0.size() - 2)));
    EXPECT_TRUE(states(readme, {"-n 12's bytes", R"(`-n 12` writes [\d.]+ GB \(([\d,]+) bytes\))"},
                       with_commas(output_bytes(12))));
    EXPECT_TRUE(states(readme, {"-n 12's size", R"(`-n 12` writes ([\d.]+ GB))"}, rounded(output_bytes(12))));
    EXPECT_TRUE(
        states(readme, {"-n 13's size", R"(bytes\) and `-n 13` (\d+ GB))"}, rounded(output_bytes(13))));
    EXPECT_TRUE(states(documents({"bench/permlist_bench.py"}), {"-n 13's size", R"(-n 13, (\d+ GB) a run)"},
                       rounded(output_bytes(13))));
    EXPECT_TRUE(states(manual, {"pv's size of -n 12", R"(pv -s (\d+) > orders)"}, output_bytes(12)));
    const Statement nine = {"-n 9's size", R"(-n 9 \| head (?:-n )?-?3[`"]? \((\d+ MB)\))"};
    EXPECT_TRUE(
        states(documents({"README.md", "permlist/permlist.1"}), nine, rounded(output_bytes(9), true)));

    // The table of sizes, a row a line wherever it stands in the page: the
    // count, its lines if given, its bytes and its rounded size.
    int rows = 0, first = 0, last = 0;
    for (const auto &m :
         matches("\n" + manual[0].text, R"(\n *(\d+) +(?:(\d+) +)?(\d+) +([\d.]+) +([kMGTPE]B) *(?=\n))")) {
        int n = std::stoi(m[1]);
        first = rows++ == 0 ? n : first;
        last = n;
        if (!m[2].empty()) {
            EXPECT_EQ(m[2], plus(factorial(n), "1")) << "the lines of count " << n;
        }
        EXPECT_EQ(m[3], output_bytes(n)) << "the bytes of count " << n;
        EXPECT_EQ(m[4] + " " + m[5], rounded(output_bytes(n))) << "the size of count " << n;
    }
    EXPECT_GE(rows, 2) << "permlist.1's table of sizes was not found";
    EXPECT_TRUE(
        states(readme, {"the table's first count", R"(for N from (\d+) to \d+)"}, std::to_string(first)));
    EXPECT_TRUE(
        states(readme, {"the table's last count", R"(for N from \d+ to (\d+))"}, std::to_string(last)));
}

// permlist.1's formulas of a line's length, against the model over the
// ranges that it gives them.
TEST(Documents, LineLengthFormulasHoldOverTheirRanges)
{
    const std::string text = prose(document("permlist/permlist.1").text);
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(text, m, std::regex(R"(here: (\d+) plus the count plus the number of digits)")));
    for (int n = 1; n <= 1000; n++) {
        size_t digits = 0;
        for (int i = 0; i < n; i++)
            digits += std::to_string(i).size();
        ASSERT_EQ(std::stoul(m[1]) + n + digits, line_bytes(n)) << "count " << n;
    }
    const std::regex formula(
        R"(\.RI (\d+)\\\(mu count ([+-]\d+) (?:for a \.I count )?(?:up to|from (\d+) to) (\d+))");
    int formulas = 0;
    for (auto f = std::sregex_iterator(text.begin(), text.end(), formula); f != std::sregex_iterator(); ++f) {
        formulas++;
        const int times = std::stoi((*f)[1]), plus = std::stoi((*f)[2]);
        const int from = (*f)[3].matched ? std::stoi((*f)[3]) : 1, to = std::stoi((*f)[4]);
        for (int n = from; n <= to; n++)
            EXPECT_EQ(static_cast<size_t>(times * n + plus), line_bytes(n)) << f->str() << ", at count " << n;
    }
    EXPECT_EQ(formulas, 2) << "permlist.1's two formulas of a line's length were not found";
}

// The header's count is exact at 25, as the README shows it, and the model's.
TEST(Documents, TheHeaderAt25IsTheReadmes)
{
    harness::Result r = permlist({"-n", "25"}, 1);
    EXPECT_EQ(header_field(r.out, 2), factorial(25));
    EXPECT_TRUE(states(documents({"README.md"}), {"-n 25's header", R"(`-n 25` gives (\d+)\))"},
                       header_field(r.out, 2)));
}

// The default count that the documents give is the program's.
TEST(Documents, TheDefaultCountIsTheProgramsDefault)
{
    harness::Result r = permlist({}, 1);
    const std::string given = header_field(r.out, 1);
    EXPECT_TRUE(states(documents({"README.md"}),
                       {"the default in the option", R"(packet count \(default (\d+)\))"}, given));
    EXPECT_TRUE(states(documents({"README.md"}),
                       {"the default words", R"(the orders of the default (\d+) packets)"}, given));
    EXPECT_TRUE(states(documents({"permlist/permlist.1"}),
                       {"the option's default", R"(The packet count; (\d+) when)"}, given));
    EXPECT_TRUE(states(documents({"permlist/permlist.1"}),
                       {"the default's size", R"(for the default of (\d+)\.)"}, given));
    EXPECT_TRUE(states(documents({"package/description"}),
                       {"the package's default", R"(option -n, (\d+) by default)"}, given));
}

// The largest and smallest counts: every document that gives them gives the
// same, the program accepts them and refuses one beyond, saying which.
TEST(Documents, TheCountsLimitsAreTheProgramsLimits)
{
    const auto readme = documents({"README.md"}), manual = documents({"permlist/permlist.1"});
    std::smatch m;
    const std::string limits = prose(manual[0].text);
    ASSERT_TRUE(std::regex_search(limits, m, std::regex(R"(The largest packet count is (\d+)\.)")));
    const std::string largest = m[1];
    EXPECT_TRUE(states(readme, {"the largest", R"(The largest count is (\d+) and)"}, largest));
    EXPECT_TRUE(states(manual, {"the largest, above 20", R"(Counts above 20, up to (\d+), are)"}, largest));
    EXPECT_TRUE(states(manual, {"the largest's report", R"(\(the largest is (\d+)\))"}, largest));
    EXPECT_TRUE(
        states(manual, {"the largest in the report's words", R"(is above (\d+), or below)"}, largest));
    EXPECT_TRUE(states(readme, {"the smallest", R"(and the smallest (-\d+);)"}, "-2147483648"));
    EXPECT_TRUE(states(manual, {"the smallest's report", R"(\(the smallest is (-\d+)\))"}, "-2147483648"));

    const std::string beyond = std::to_string(std::stoll(largest) + 1);
    const struct {
        std::string count;
        const char *report; // empty: accepted
    } runs[] = {
        {largest, ""},
        {beyond, "the largest is "},
        {"-2147483648", ""},
        {"-2147483649", "the smallest is "},
    };
    for (const auto &c : runs) {
        harness::Result r = permlist({"-n", c.count}, 1);
        SCOPED_TRACE("-n " + c.count);
        if (*c.report == '\0') {
            EXPECT_EQ(header_field(r.out, 1), c.count);
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_TRUE(harness::exited(r, 1));
            std::string limit = c.count == beyond ? largest : "-2147483648";
            EXPECT_EQ(r.err,
                      "permlist: packet count out of range: " + c.count + " (" + c.report + limit + ")\n");
        }
    }
}

// minish.1's limit of a line and of a report: a line of that many bytes runs
// as that name and then its newline as the empty name, one byte shorter as
// one name; and the report of the long name is cut to that many bytes.
TEST(Documents, MinishsLineLimitIsTheRunners)
{
    const auto manual = documents({"minish/minish.1"});
    std::smatch m;
    const std::string text = prose(manual[0].text);
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(but at most (\d+) bytes at a time)")));
    const std::string limit = m[1];
    EXPECT_TRUE(states(manual, {"the line's pieces", R"(several names of at most (\d+) bytes each)"}, limit));
    EXPECT_TRUE(states(manual, {"a line of the limit", R"(A line of exactly (\d+) bytes)"}, limit));
    EXPECT_TRUE(states(manual, {"a report's limit", R"(A report is at most (\d+) bytes long)"}, limit));
    const size_t n = std::stoul(limit);
    for (size_t len : {n - 1, n}) {
        harness::Run run{
            .path = MINISH_BIN, .input = std::string(len, 'a') + "\n", .in = harness::Input::Pipe};
        run.env = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
        harness::Result r = harness::run(run);
        SCOPED_TRACE("a line of " + std::to_string(len) + " bytes");
        EXPECT_TRUE(harness::exited(r, 0));
        const std::string empty = "couldn't execute: :No such file or directory\n";
        size_t first = r.err.find('\n') + 1;
        EXPECT_EQ(first, n) << "the long name's report, cut to the limit";
        EXPECT_EQ(r.err.substr(first), len == n ? empty : "") << "the reports after the long name's";
    }
}

// ---- The version and the date --------------------------------------------

// The .TH line's date and its quoted title, "PROGRAM VERSION"; empty when
// the page has none.
struct Title {
    std::string date, title;
};

Title title_line(const std::string &page)
{
    std::smatch m;
    const std::string text = "\n" + page;
    if (!std::regex_search(text, m, std::regex("\n\\.TH \\S+ \\S+ (\\S+) \"([^\"\n]*)\"")))
        return {};
    return {m[1], m[2]};
}

// The changelog's top entry's date, written as a manual page's (YYYY-MM-DD).
std::string changelog_date(const std::string &changelog)
{
    std::smatch m;
    if (!std::regex_search(changelog, m, std::regex(R"(\n -- .*  \w{3}, (\d{2}) (\w{3}) (\d{4}) )")))
        return "";
    const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    size_t month = months.find(m[2]);
    if (month == std::string::npos || month % 3 != 0)
        return "";
    const std::string number = std::to_string(month / 3 + 1);
    return m[3].str() + "-" + (number.size() == 1 ? "0" : "") + number + "-" + m[1].str();
}

testing::AssertionResult bears(const std::string &page, const std::string &program,
                               const std::string &version, const std::string &date)
{
    Title t = title_line(page);
    if (t.title != program + " " + version)
        return testing::AssertionFailure() << "the .TH line's title is \"" << t.title << "\", not \""
                                           << program << " " << version << "\"";
    if (t.date != date)
        return testing::AssertionFailure() << "the .TH line's date is " << t.date << ", not " << date;
    return testing::AssertionSuccess();
}

// Each manual page's title line, .TH NAME SECTION DATE "PROGRAM VERSION"
// ..., names its program and the project's version, with the date of the
// changelog's top entry, the release's.
TEST(Documents, ManualPagesBearTheProjectsVersionAndTheReleasesDate)
{
    const std::string date = changelog_date(document("package/changelog.in").text);
    ASSERT_NE(date, "") << "package/changelog.in has no entry's date";
    EXPECT_TRUE(bears(document("minish/minish.1").text, "minish", PROJECT_VERSION, date)) << "minish.1";
    EXPECT_TRUE(bears(document("permlist/permlist.1").text, "permlist", PROJECT_VERSION, date))
        << "permlist.1";
}

// MAINTAINING.md's example of an emulator's command line is the one that
// the cross builds give the tests: cross-under-qemu.cmake's, with the
// arm64 toolchain file's processor and triplet.
TEST(Documents, TheEmulatorsCommandIsTheToolchainsOne)
{
    const std::string shared = document("cmake/cross-under-qemu.cmake").text,
                      arm64 = document("cmake/aarch64-linux-gnu.cmake").text;
    EXPECT_NE(shared.find("qemu-${CMAKE_SYSTEM_PROCESSOR}-static"), std::string::npos);
    EXPECT_NE(shared.find("\"${CROSS_EMULATOR};-L;/usr/${CROSS_TRIPLET}\""), std::string::npos);
    std::smatch processor, triplet;
    ASSERT_TRUE(std::regex_search(arm64, processor, std::regex(R"(set\(CMAKE_SYSTEM_PROCESSOR (\S+)\))")));
    ASSERT_TRUE(std::regex_search(arm64, triplet, std::regex(R"(set\(CROSS_TRIPLET (\S+)\))")));
    const auto maintaining = documents({"MAINTAINING.md"});
    EXPECT_TRUE(states(maintaining, {"the emulator", R"(`qemu-(\S+)-static -L /usr/\S+ build/arm64/)"},
                       processor[1]));
    EXPECT_TRUE(
        states(maintaining, {"its folder", R"(`qemu-\S+-static -L /usr/(\S+) build/arm64/)"}, triplet[1]));
}

// ---- The checks' own failures --------------------------------------------

// Each check above, given a small text with the fault that it is there to
// see, fails.
TEST(Documents, TheFigureChecksFailOnAWrongText)
{
    const Document readme = {"README.md",
                             "Into a pipe it writes at most 8 KiB at a time (a longer line alone)."};
    const Document manual = {"permlist.1", "Into a pipe or a socket it writes at most 8\\ KiB at a time."};
    ASSERT_TRUE(states({readme, manual}, PIPE_WRITE, "8")) << "the right texts";
    const struct {
        const char *fault;
        std::vector<Document> texts;
    } wrong[] = {
        {"a wrong unit", {{"README.md", "Into a pipe it writes at most 8 MiB at a time."}, manual}},
        {"a wrong figure",
         {readme, {"permlist.1", "Into a pipe or a socket it writes at most 16\\ KiB at a time."}}},
        {"the figure in the second document only",
         {readme, {"permlist.1", "Into a pipe it writes at most 9 KiB."}}},
        {"a second document that does not state it", {readme, {"permlist.1", "Into a pipe it writes."}}},
        {"the words too far away",
         {{"README.md",
           "Into a pipe, which a reader empties while the next block is made, it writes at most 8 KiB."},
          manual}},
        {"a second statement wrong",
         {{"README.md", readme.text + " Into a pipe it writes at most 4 KiB."}, manual}},
        {"a longer number", {{"README.md", "Into a pipe it writes at most 81 KiB."}, manual}},
    };
    for (const auto &w : wrong)
        EXPECT_FALSE(states(w.texts, PIPE_WRITE, "8")) << w.fault;

    const std::string page = ".TH MINISH 1 2027-01-04 \"minish 1.1.0\" \"User Commands\"\n";
    ASSERT_TRUE(bears(page, "minish", "1.1.0", "2027-01-04")) << "the right title line";
    const struct {
        const char *fault, *page;
    } titles[] = {
        {"a longer version", ".TH MINISH 1 2027-01-04 \"minish 1.1.0.1\" \"User Commands\"\n"},
        {"a shorter version", ".TH MINISH 1 2027-01-04 \"minish 1.1\" \"User Commands\"\n"},
        {"another program", ".TH MINISH 1 2027-01-04 \"permlist 1.1.0\" \"User Commands\"\n"},
        {"another date", ".TH MINISH 1 2027-01-02 \"minish 1.1.0\" \"User Commands\"\n"},
        {"no title line", ".SH NAME\n"},
    };
    for (const auto &t : titles)
        EXPECT_FALSE(bears(t.page, "minish", "1.1.0", "2027-01-04")) << t.fault;
    EXPECT_EQ(changelog_date("x\n -- M <m@example.org>  Mon, 04 Jan 2027 12:00:00 +0000\n"), "2027-01-04");
    EXPECT_EQ(changelog_date("x\n -- M <m@example.org>  Fri, 18 Dec 2026 12:00:00 +0000\n"), "2026-12-18");
}

} // namespace

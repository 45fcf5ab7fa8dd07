// What the users' documents state of the programs, against the code's own
// home of each fact: the sizes of the generator's writes and of the pipe it
// asks for, as the README and its manual page give them, and the version
// that both manual pages bear.

#include "documents.h"
#include "sink.h"
#include "write_limits.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

// The number that follows `words` in `text`, after the first `start` and
// within a few words of it, when `unit` follows the number; empty when it
// is not there.
std::string figure(const std::string &text, const std::string &start, const std::string &words,
                   const std::string &unit)
{
    size_t at = text.find(start);
    if (at == std::string::npos)
        return "";
    at += start.size();
    size_t near = text.find(words, at);
    if (near == std::string::npos || near - at > 80)
        return "";
    size_t from = near + words.size(), to = from;
    while (to < text.size() && text[to] >= '0' && text[to] <= '9')
        to++;
    bool unit_follows = to < text.size() && text[to] == ' ' && text.compare(to + 1, unit.size(), unit) == 0;
    return to > from && unit_follows ? text.substr(from, to - from) : "";
}

// A document's prose as one line, with a manual page's unbreakable blanks
// ("8\ KiB") made plain ones.
std::string prose(const char *path)
{
    std::string text = file_text(path, true), out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == ' ')
            continue;
        out += text[i];
    }
    return out;
}

// The figures that the tests of the writes hold the program to are the
// code's, and the README and the manual page state them: a change of the
// block sizes or of the pipe's width must be made in the documents too.
TEST(Documents, WriteSizesAndThePipesWidthAreTheCodes)
{
    EXPECT_EQ(PIPE_BLOCK, DOCUMENTED_PIPE_WRITE) << "the block for a pipe, sink.h";
    EXPECT_EQ(BLOCK, DOCUMENTED_FILE_WRITE) << "the block for a file, sink.h";
    const std::string pipe_write = std::to_string(DOCUMENTED_PIPE_WRITE >> 10),
                      file_write = std::to_string(DOCUMENTED_FILE_WRITE >> 10),
                      pipe_size = std::to_string(DOCUMENTED_PIPE_SIZE >> 20);
    for (const char *path : {README_PATH, MANUAL_PATH}) {
        SCOPED_TRACE(path);
        const std::string text = prose(path);
        EXPECT_EQ(figure(text, "Into a pipe", "at most ", "KiB"), pipe_write) << "a write into a pipe";
        EXPECT_EQ(figure(text, "Into a file", "at most ", "KiB"), file_write) << "a write into a file";
        EXPECT_EQ(figure(text, "a pipe of ", "", "MiB"), pipe_size) << "the pipe that the program asks for";
    }
}

// Each manual page's title line, .TH NAME SECTION DATE "PROGRAM VERSION"
// ..., names its program and the project's version.
TEST(Documents, ManualPagesBearTheProjectsVersion)
{
    const struct {
        const char *path, *title;
    } pages[] = {{MINISH_MANUAL_PATH, "minish " PROJECT_VERSION}, {MANUAL_PATH, "permlist " PROJECT_VERSION}};
    for (const auto &page : pages) {
        SCOPED_TRACE(page.path);
        std::string text = "\n";
        text += file_text(page.path, false);
        size_t th = text.find("\n.TH "), open = text.find('"', th), close = text.find('"', open + 1);
        ASSERT_NE(th, std::string::npos) << "no .TH line";
        ASSERT_LT(close, text.find('\n', th + 1)) << "no quoted field on the .TH line";
        EXPECT_EQ(text.substr(open + 1, close - open - 1), page.title);
    }
}

} // namespace

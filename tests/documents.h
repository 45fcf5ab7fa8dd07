// Reading the users' documents, for the tests that check what they state
// against the code.
#pragma once

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace
{

// A file's text, with every run of blanks and newlines made one blank when
// `folded`, as prose reads whatever its lines.
inline std::string file_text(const char *path, bool folded)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(in.good() || in.eof()) << "could not read " << path;
    if (!folded)
        return text.str();
    std::string out;
    for (char c : text.str()) {
        bool blank = c == ' ' || c == '\n' || c == '\t';
        if (!blank)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    return out;
}

// The text between `from` and `to` in `text`, the first time both stand in
// it in that order; empty when they do not.
inline std::string between(const std::string &text, const std::string &from, const std::string &to)
{
    size_t a = text.find(from);
    if (a == std::string::npos)
        return "";
    a += from.size();
    size_t b = text.find(to, a);
    return b == std::string::npos ? "" : text.substr(a, b - a);
}

} // namespace

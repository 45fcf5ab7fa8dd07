// Reading the users' and maintainers' documents, for the tests that check
// what they state and cite against the tree, the code and the programs.
#pragma once

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// A document's prose as one line: every run of blanks one blank, and a
// manual page's escaped blank ("8\ KiB") and minus ("\-n") plain.
inline std::string prose(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '-'))
            c = text[++i];
        bool blank = c == ' ' || c == '\n' || c == '\t';
        if (!blank)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    return out;
}

// A file's text, or its prose when `folded`.
inline std::string file_text(const std::string &path, bool folded)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(in.good() || in.eof()) << "could not read " << path;
    return folded ? prose(text.str()) : text.str();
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

// A document by the name a failure gives it (its path in the tree), and its
// text as it is in the file.
struct Document {
    std::string name;
    std::string text;
};

// A figure that documents state: the words around it, as a regular
// expression (ECMAScript) over their prose whose first group is the figure.
// The unit and the words that say what the figure is are in the
// expression, so that it counts only with them and right beside them.
struct Statement {
    const char *what;
    const char *pattern;
};

// Whether every one of `texts` states `s`, and each time as `expected`.
inline testing::AssertionResult states(const std::vector<Document> &texts, const Statement &s,
                                       const std::string &expected)
{
    const std::regex pattern(s.pattern);
    std::string faults;
    for (const Document &t : texts) {
        const std::string text = prose(t.text);
        int found = 0;
        for (auto m = std::sregex_iterator(text.begin(), text.end(), pattern); m != std::sregex_iterator();
             ++m) {
            found++;
            if ((*m)[1].str() != expected)
                faults += "\n  " + t.name + " states " + (*m)[1].str() + " where it should be " + expected +
                          ": \"" + m->str() + "\"";
        }
        if (found == 0)
            faults += "\n  " + t.name + " does not state it (/" + s.pattern + "/)";
    }
    if (faults.empty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << s.what << ":" << faults;
}

} // namespace

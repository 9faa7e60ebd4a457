// Splitting a command line forwarded by another start of the program into its paths.
#include "engine/core/ForwardedCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::ParseForwardedCommandLine;

namespace {

// The line as it is sent: its text and the NUL that ends it.
std::vector<std::string> Parse(const std::string& text)
{
    const std::string data = text + '\0';
    return ParseForwardedCommandLine(data.data(), data.size());
}

} // namespace

TEST(ForwardedCommandLine, PathsAfterTheProgram)
{
    using Paths = std::vector<std::string>;
    const struct {
        const char* name;
        std::string line;
        Paths paths;
    } cases[] = {
        { "quoted program and two quoted paths", R"("/opt/q/quill" "/p/a b.jpg" "/p/c.png")", { "/p/a b.jpg", "/p/c.png" } },
        { "unquoted rest with blanks is one path", "/opt/q/quill /p/my photo.jpg", { "/p/my photo.jpg" } },
        { "unquoted program, quoted paths", R"(/opt/q/quill "/p/a.jpg" "/p/b.jpg")", { "/p/a.jpg", "/p/b.jpg" } },
        { "program only, unquoted", "/opt/q/quill", {} },
        { "program only, quoted", R"("/opt/q/quill")", {} },
        { "quoted program and a blank", R"("/opt/q/quill" )", {} },
        { "empty line", "", {} },
        { "unclosed program quote", R"("/opt/q/quill /p/a.jpg)", {} },
        { "unclosed path quote ends the line", R"("/q" "/p/a.jpg" "/p/b.jpg)", { "/p/a.jpg" } },
        { "last quote at the very end", R"("/q" "/p/a.jpg")", { "/p/a.jpg" } },
        // The character after a closing quote is taken for the separator, whatever it is.
        { "paths without a blank between", R"("/q" "/p/a.jpg""/p/b.jpg")", { "/p/a.jpg" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.line), c.paths) << c.name;
}

TEST(ForwardedCommandLine, DataThatIsNoLineGivesNothing)
{
    // No NUL within the data: nothing is read past it.
    const std::string noNul = R"("/q" "/p/a.jpg")";
    EXPECT_TRUE(ParseForwardedCommandLine(noNul.data(), noNul.size()).empty());
    EXPECT_TRUE(ParseForwardedCommandLine(nullptr, 10).empty());
    EXPECT_TRUE(ParseForwardedCommandLine(noNul.data(), 0).empty());
    // The text ends at the first NUL; what the sender put after it is not read.
    const std::string early = std::string("/q /p/a.jpg") + '\0' + " /p/b.jpg" + '\0';
    EXPECT_EQ(ParseForwardedCommandLine(early.data(), early.size()), std::vector<std::string> { "/p/a.jpg" });
    // A megabyte of line is read once through.
    std::string big = R"("/q" )";
    for (int i = 0; i < 100000; ++i)
        big += R"("/p/12345" )";
    big += std::string(1 << 20, 'x');
    const auto paths = Parse(big);
    ASSERT_EQ(paths.size(), 100001u);
    EXPECT_EQ(paths[99999], "/p/12345");
    EXPECT_EQ(paths.back(), std::string(1 << 20, 'x'));
}

// test_system_linux.cpp -- the console on Linux: standard output handed on, the message box's
// lines
#include <cstdio>
#include <cstdlib>

#include "sdl_fixture.h"

namespace {

// The console copies standard output for its message box: everything still reaches standard
// output once and in order, and standard output is the program's own again once it closes.
TEST_F(SdlBackend, TheConsoleHandsStandardOutputOnInOrderAndGivesItBack)
{
    testing::internal::CaptureStdout();
    {
        CL_ConsoleWindow console("Console", 80, 25);
        console.redirect_stdio();
        std::printf("Exception caught: %s\n", "a picture is missing");
        std::printf("no line end, ");
        console.display_close_message();
    }
    std::printf("after\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Exception caught: a picture is missing\nno line end, "
              "Kestrow has stopped; see the line above.\nafter\n");
    // Q ends the game with std::exit while the console is still open.
    EXPECT_EXIT(
        {
            CL_ConsoleWindow console("Console", 80, 25);
            console.redirect_stdio();
            std::printf("written before the end");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// The message box's text: lines no longer than asked, broken at spaces, a quoted name whole.
TEST(ErrorBox, LongLinesAreBrokenAtSpacesAndQuotedNamesKeptWhole)
{
    struct Case {
        const char *text;
        size_t width;
        const char *wrapped;
    } cases[] = {
        {"one\ntwo three\n", 20, "one\ntwo three\n"},
        {"aaa bbb ccc ddd eee fff\n", 20, "aaa bbb ccc ddd eee\nfff\n"},
        {"load \"my dir/a b.png\": gone", 20, "load\n\"my dir/a b.png\":\ngone"},
        {"x \"a very long quoted name indeed\" y", 20, "x\n\"a very long quoted name indeed\"\ny"},
        {"Exception caught: Cannot load picture \"images/other/win.png\": there is no such file "
         "(the game reads its pictures from the images folder in the folder it is started in)\n",
         70,
         "Exception caught: Cannot load picture \"images/other/win.png\": there is\n"
         "no such file (the game reads its pictures from the images folder in\n"
         "the folder it is started in)\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wrapLines(c.text, c.width), c.wrapped) << c.text;
}

}  // namespace

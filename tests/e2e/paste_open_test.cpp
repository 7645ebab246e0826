// Paste through the real X clipboard, a page opened from the command line,
// and undo, in the real program on its own X server.
#include "support/tintwell_test.h"

#include <cstdint>
#include <fstream>
#include <sys/stat.h>

namespace tintwell::testsupport {
namespace {

// Feeds page colours to the running program from outside, by clipboard and by a file named on the
// command line, and judges the outcome by the tag it then gives. For the clipboard, write() puts
// bytes in a file under dir() and offer() has xclip serve that file as a chosen target, so a test
// offers first, then sends Ctrl+V and compares tags. HostileClipboard takes the same path with
// input that must leave the colours alone. OpenPage has each test start the program itself, since
// the arguments differ.
class PasteOpen : public RunningTintwell {
protected:
    std::filesystem::path write(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before a caller passes the path on.
        std::ofstream(dir() / name, std::ios::binary) << bytes;
        return dir() / name;
    }
    // The CLIPBOARD held by xclip, serving `bytes` as `target`.
    void offer(const std::string& bytes, const std::string& target = "UTF8_STRING") const
    {
        // Through a file, because a command-line argument can hold neither zero bytes nor a
        // hundred megabytes. In the shell line below, $0 is the target and $1 this file.
        const auto file = write("offered", bytes);
        // xclip stays to serve the selection; without its output it holds no pipe of ours open.
        x().must({"sh", "-c", "exec xclip -selection clipboard -t \"$0\" -i \"$1\" >/dev/null 2>&1", target,
                  file.string()});
    }
};

TEST_F(PasteOpen, CtrlVReadsTheClipboardAsOneStepThatCtrlZTakesBack)
{
    offer(R"(<body bgcolor="fff" text=black link="#3366ff">)");
    x().keys({"ctrl+v"});
    // "fff" without its # gives one digit to each channel, hence 0F0F0F and not FFFFFF. The two
    // colours the pasted tag leaves out keep their start-up values.
    const std::string pasted =
        R"(<body bgcolor="#0F0F0F" text="#000000" link="#3366FF" vlink="#FFFF00" alink="#FF00FF">)";
    EXPECT_EQ(tag(), pasted);
    x().keys({"ctrl+z"});
    EXPECT_EQ(tag(), startTag);
    x().keys({"ctrl+y"});
    EXPECT_EQ(tag(), pasted);
}

// Eight bytes from another X program: Qt reads them into a colour on the way,
// and its data() would hand "#3366cc" instead of the bytes.
TEST_F(PasteOpen, AnXColorOfEightBytesFromAnotherProgramSetsTheEditedColour)
{
    // Red, green, blue and alpha, 16 bits each in the machine's byte order; 0x3333 comes out as 33
    // in the tag.
    const std::uint16_t values[4] = {0x3333, 0x6666, 0xCCCC, 0xFFFF};
    offer(std::string(reinterpret_cast<const char*>(values), sizeof values), "application/x-color");
    x().keys({"ctrl+v"});
    EXPECT_EQ(tag(), R"(<body bgcolor="#3366CC" text="#008080" link="#00FFFF" vlink="#FFFF00" alink="#FF00FF">)");
}

struct HostileCase {
    const char* name;
    // A std::string, since some rows hold zero bytes, which would cut a plain C string short.
    std::string bytes;
    const char* target;
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HostileClipboard : public PasteOpen, public ::testing::WithParamInterface<HostileCase> {};

// Nothing changes, the program lives on and answers at once.
TEST_P(HostileClipboard, ChangesNothing)
{
    offer(GetParam().bytes, GetParam().target);
    x().keys({"ctrl+v"});
    EXPECT_EQ(tag(), startTag);
    // One step takes red from 80 to 81, which shows that the program still handles keys after the
    // paste.
    x().keys({"Right"}); // the red bar has the focus
    EXPECT_EQ(tag(), R"(<body bgcolor="#810000" text="#008080" link="#00FFFF" vlink="#FFFF00" alink="#FF00FF">)");
}

// The two x-color rows lie one byte either side of the eight that a colour takes.
const HostileCase hostileCases[] = {
    {"BinaryWithNulBytes", std::string("\0\x01\xff\xfe<body\0bgcolor=red>", 20), "UTF8_STRING"},
    {"InvalidUtf8", "\xc3\x28\xa0\xa1\xe2\x28\xa1\xf0\x28\x8c\xbc", "UTF8_STRING"},
    {"TenMegabytesOfLessThan", std::string(10'000'000, '<'), "UTF8_STRING"},
    {"TenMegabytesOfRgb", [] {
         // 2,500,000 times four characters makes the ten megabytes.
         std::string s;
         for (int i = 0; i < 2'500'000; ++i)
             s += "rgb(";
         return s;
     }(), "UTF8_STRING"},
    {"OneHundredMegabytesOfText", std::string(100'000'000, 'a'), "UTF8_STRING"},
    {"UnterminatedComment", "/* body { color: red }", "UTF8_STRING"},
    {"UnterminatedTag", "<body bgcolor=\"", "UTF8_STRING"},
    {"XColorOfSevenBytes", std::string("\xff\xff\x00\x00\x00\x00\xff", 7), "application/x-color"},
    {"XColorOfNineBytes", std::string("\xff\xff\x00\x00\x00\x00\xff\xff\x00", 9), "application/x-color"},
};
INSTANTIATE_TEST_SUITE_P(Inputs, HostileClipboard, ::testing::ValuesIn(hostileCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Each started fresh, with its file on the command line.
class OpenPage : public TintwellTest {
protected:
    static void SetUpTestSuite() { shareSession("tintwell-open"); }
    static void TearDownTestSuite() { endSharedSession(); }
};

TEST_F(OpenPage, StartsWithTheColoursTheFileSets)
{
    const auto page = dir() / "page.css";
    std::ofstream(page) << "body { background: #fafafa; color: #222 } a:visited { color: purple }";
    App::Options options;
    options.arguments = {page.string()};
    ASSERT_NO_FATAL_FAILURE(startTintwell(options));
    // #222 has its digits doubled to 222222, and purple is 800080. The file has no rule for
    // unvisited or active links, so those two stay as at start-up.
    EXPECT_EQ(tag(), R"(<body bgcolor="#FAFAFA" text="#222222" link="#00FFFF" vlink="#800080" alink="#FF00FF">)");
    app().remeasure();
    x().keys({"ctrl+z"});
    EXPECT_EQ(tag(), startTag) << "the open is one step";
}

TEST_F(OpenPage, AFileThatIsNoPageOpensTheWindowAndSaysWhichAndWhy)
{
    std::filesystem::create_directory(dir() / "folder");
    // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the
    // program.
    ASSERT_EQ(::mkfifo((dir() / "fifo").c_str(), 0600), 0);
    // A link may name a target that does not exist yet, so the loop can be made one half at a
    // time.
    std::filesystem::create_symlink(dir() / "loop-b", dir() / "loop-a");
    std::filesystem::create_symlink(dir() / "loop-a", dir() / "loop-b");
    std::ofstream(dir() / "plain.html") << "<p>no colours here</p>";
    const std::pair<std::filesystem::path, std::string> rows[] = {
        {dir() / "folder", "it is a folder"},
        {dir() / "fifo", "it is a named pipe, not a file"},
        {"/dev/zero", "it is a device, not a file"},
        {dir() / "loop-a", "its symbolic links go round in a loop"},
        {dir() / "missing.html", "there is no such file"},
        {dir() / "plain.html", "it sets no page colours"},
    };
    for (const auto& [path, why] : rows) {
        App::Options options;
        options.arguments = {path.string()};
        ASSERT_NO_FATAL_FAILURE(startTintwell(options)) << path;
        EXPECT_EQ(tag(), startTag) << path;
        EXPECT_NE(app().log().find("tintwell: " + path.string() + ": " + why), std::string::npos)
            << path << ": " << app().log();
        // The refused file must not end the program; only then is this run dropped, before the
        // next row starts its own.
        ASSERT_FALSE(app().program().end().has_value()) << path;
        app_.reset();
    }
}

TEST(CommandLine, HelpAndVersionPrintTheirLinesAndEndWithoutADisplay)
{
    const Environment noDisplay{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
    const CommandResult help = runCommand({tintwellExecutable(), "--help"}, noDisplay);
    EXPECT_EQ(help.exitCode, 0);
    // rfind from position 0 can match only at the very start, so this checks the first line and
    // leaves the rest of the help free.
    EXPECT_EQ(help.out.rfind("Usage: tintwell [FILE]\n", 0), 0u) << help.out;
    const CommandResult version = runCommand({tintwellExecutable(), "--version"}, noDisplay);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("tintwell ", 0), 0u) << version.out;
}

} // namespace
} // namespace tintwell::testsupport

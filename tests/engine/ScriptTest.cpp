/*
 * Turns script text into timed commands and checks each stage of that: parsing a string, loading a
 * file and handing out the commands due on a frame. Word and Pointer build the expected commands,
 * and Describe flattens expected and actual lists to text, so one string comparison covers frame,
 * action, argument, coordinates and line. Accepted and refused scripts are tables with a row for
 * each rule. A refused script carries a reason, a line number that is 0 when the file itself could
 * not be read, and no commands. The file tests work in the test temp folder and remove their files
 * at the end. ScriptCursor is given unsorted commands directly, without the parser.
 */
#include "engine/platform/headless/Script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace engine {
namespace {

// For actions that take one word or none, with an empty argument for none. The coordinates keep
// their defaults, and as Describe prints them too, a parser that set them on such a command would
// fail the comparison.
ScriptCommand Word(long long frame, ScriptAction action, std::string argument, int line) {
  ScriptCommand command;
  command.frame = frame;
  command.action = action;
  command.argument = std::move(argument);
  command.line = line;
  return command;
}

// The argument stays empty, so a parser that also kept the coordinates as text would be noticed.
ScriptCommand Pointer(long long frame, ScriptAction action, float x, float y, int line) {
  ScriptCommand command;
  command.frame = frame;
  command.action = action;
  command.x = x;
  command.y = y;
  command.line = line;
  return command;
}

// The brackets make blanks at either end of an argument visible. Coordinates are printed with six
// decimals, so 10.5 and 20 become "10.500000,20.000000".
std::string Describe(const std::vector<ScriptCommand>& commands) {
  std::string out;
  for (const ScriptCommand& c : commands) {
    out += std::to_string(c.frame) + " " + std::string(ScriptActionName(c.action)) + " [" +
           c.argument + "] " + std::to_string(c.x) + "," + std::to_string(c.y) + " line " +
           std::to_string(c.line) + "\n";
  }
  return out;
}

// The expected commands stand in the order the parser returns them, which is by frame and not by
// line.
struct GoodScript {
  const char* name;
  std::string_view text;
  std::vector<ScriptCommand> expected;
};

TEST(ScriptTest, ParsesGoodScripts) {
  using enum ScriptAction;
  const GoodScript cases[] = {
      {"tap path", "0 tap /Ui/Menu/Play", {Word(0, Tap, "/Ui/Menu/Play", 1)}},
      {"pointer in fractional and negative pixels",
       "5 press 10.5 20\n6 move -3 1e2\n7 release 0 720",
       {Pointer(5, Press, 10.5f, 20, 1), Pointer(6, Move, -3, 100, 2),
        Pointer(7, Release, 0, 720, 3)}},
      {"named keys in any case, letters stored lower",
       "1 keydown left\n2 keyup RETURN\n3 keydown Escape\n4 keyup rIgHt\n5 keydown Q",
       {Word(1, KeyDown, "Left", 1), Word(2, KeyUp, "Return", 2), Word(3, KeyDown, "Escape", 3),
        Word(4, KeyUp, "Right", 4), Word(5, KeyDown, "q", 5)}},
      {"unquoted text is the trimmed rest of the line before a comment",
       "3 text   hello  world \t # greet",
       {Word(3, Text, "hello  world", 1)}},
      {"unquoted text keeps quotes inside it",
       "3 text say \"hi\"",
       {Word(3, Text, "say \"hi\"", 1)}},
      {"quoted text keeps #, spaces at either end and escapes",
       R"(3 text "  #1 \"best\" \\ "  # after)",
       {Word(3, Text, R"(  #1 "best" \ )", 1)}},
      {"quoted empty text types nothing", "3 text \"\"", {Word(3, Text, "", 1)}},
      {"quoted path and file with spaces and #",
       "0 tap \"/Ui/High Scores\"\n9 dump out/state.json\n9 screenshot \"shot #1.png\"",
       {Word(0, Tap, "/Ui/High Scores", 1), Word(9, Dump, "out/state.json", 2),
        Word(9, Screenshot, "shot #1.png", 3)}},
      {"comment right after a word", "0 tap /A#b", {Word(0, Tap, "/A", 1)}},
      {"commands without arguments, with comments",
       "10 pause # wait\n11 resume\n12 quit#done",
       {Word(10, Pause, "", 1), Word(11, Resume, "", 2), Word(12, Quit, "", 3)}},
      {"comments, blank and blank-only lines keep line numbers",
       "# header\n\n   \t\n  # indented comment\n\t 4\tkeydown\tx\n",
       {Word(4, KeyDown, "x", 5)}},
      {"out-of-order frames sorted, file order kept within a frame",
       "5 tap /A\n2 tap /B\n5 tap /C\n2 quit\n0 pause",
       {Word(0, Pause, "", 5), Word(2, Tap, "/B", 2), Word(2, Quit, "", 4), Word(5, Tap, "/A", 1),
        Word(5, Tap, "/C", 3)}},
      {"CRLF line endings",
       "0 tap /A\r\n\r\n1 text hi \r\n2 keyup z\r\n",
       {Word(0, Tap, "/A", 1), Word(1, Text, "hi", 3), Word(2, KeyUp, "z", 4)}},
      {"largest frame whose tap release still has a frame number",
       "9223372036854775806 quit",
       {Word(9223372036854775806LL, Quit, "", 1)}},
      {"only comments", "# nothing to do\n", {}},
  };
  for (const GoodScript& c : cases) {
    SCOPED_TRACE(c.name);
    ParsedScript parsed = ParseScript(c.text);
    // The streamed message is evaluated only when the assertion fails, which is when there is an
    // error to read.
    ASSERT_TRUE(parsed.Ok()) << parsed.error->Message("script");
    EXPECT_EQ(Describe(parsed.commands), Describe(c.expected));
  }
}

struct BadScript {
  std::string_view text;
  // Counted from 1, with comment and blank lines included.
  int line;
  std::string_view reason;  // a fragment of it
};

TEST(ScriptTest, RejectsBadLinesWithLineAndReason) {
  const BadScript cases[] = {
      {"0 tapp /A", 1, "unknown command \"tapp\" (did you mean tap?)"},
      {"0 keydwn x", 1, "(did you mean keydown?)"},
      {"0 screen a.png", 1, "(did you mean screenshot?)"},
      {"0 fly", 1, "unknown command \"fly\""},
      {"0 Tap /A", 1, "(did you mean tap?)"},
      {"tap /A", 1, "missing frame"},
      {"5", 1, "missing command after frame 5"},
      {"5 # just a frame", 1, "missing command"},
      {"1.5 quit", 1, "frame \"1.5\" is not a whole number"},
      {"x quit", 1, "frame \"x\" is not a whole number"},
      {"+3 quit", 1, "not a whole number"},
      {"-1 quit", 1, "frame \"-1\" is negative"},
      {"9223372036854775807 quit", 1, "too large"},
      {"99999999999999999999 quit", 1, "too large"},
      {"0 tap", 1, "tap: missing PATH"},
      {"0 tap \"\"", 1, "tap: PATH is empty"},
      {"0 dump", 1, "dump: missing FILE"},
      {"0 screenshot \"\"", 1, "screenshot: FILE is empty"},
      {"0 move", 1, "move: missing X"},
      {"0 press 1", 1, "press: missing Y"},
      {"0 keydown # Left", 1, "keydown: missing KEY"},
      {"0 text", 1, "text: missing STRING"},
      {"0 text   # only a comment", 1, "text: missing STRING"},
      {"0 tap /A /B", 1, "tap: extra argument \"/B\""},
      {"0 release 1 2 3", 1, "release: extra argument \"3\""},
      {"0 keyup x y", 1, "keyup: extra argument \"y\""},
      {"0 text \"a\" b", 1, "text: extra argument \"b\""},
      {"0 quit now", 1, "quit: takes no arguments, got \"now\""},
      {"0 pause 1", 1, "pause: takes no arguments"},
      {"0 press a 2", 1, "press: X \"a\" is not a number"},
      {"0 move 1 2px", 1, "move: Y \"2px\" is not a number"},
      {"0 press 0x10 0", 1, "X \"0x10\" is not a number"},
      {"0 release nan 0", 1, "X \"nan\" is not finite"},
      {"0 press 1 -inf", 1, "Y \"-inf\" is not finite"},
      {"0 press 1e999 0", 1, "X \"1e999\" is not finite"},
      {"0 keydown Home", 1, "keydown: unknown key \"Home\""},
      {"0 keyup ab", 1, "unknown key \"ab\""},
      {"0 keydown 1", 1, "unknown key \"1\""},
      {"0 text \"abc", 1, "unterminated quote"},
      {"0 tap \"/A\\", 1, "unterminated quote"},
      {"0 text \"a\\nb\"", 1, "bad escape \\n"},
      {"0 tap \"/A\"b", 1, "followed by a blank"},
      {"0 quit\n# fine\n\n1 jump", 4, "unknown command \"jump\""},
      {"0 quit\r\n\r\n2 bogus\r\n", 3, "unknown command \"bogus\""},
      {"0 quit\n1 quit\n-2 quit\n3 fly", 3, "negative"},
  };
  for (const BadScript& c : cases) {
    SCOPED_TRACE(c.text);
    ParsedScript parsed = ParseScript(c.text);
    // Must stop the test on failure, since the lines below read through parsed.error.
    ASSERT_FALSE(parsed.Ok());
    EXPECT_EQ(parsed.error->line, c.line);
    EXPECT_NE(parsed.error->reason.find(c.reason), std::string::npos) << parsed.error->reason;
    EXPECT_TRUE(parsed.commands.empty());
  }
}

TEST(ScriptTest, ErrorMessageNamesFileAndLine) {
  ParsedScript parsed = ParseScript("0 quit\n1 fly");
  ASSERT_FALSE(parsed.Ok());
  // The whole text is compared here, which also shows that a word unlike the known commands gets
  // no "did you mean" hint.
  EXPECT_EQ(parsed.error->Message("run.txt"), "run.txt:2: unknown command \"fly\"");
}

TEST(ScriptTest, LoadScriptOfMissingFileIsAnErrorWithoutLine) {
  ParsedScript parsed = LoadScript(testing::TempDir() + "/no-such-folder/run.txt");
  ASSERT_FALSE(parsed.Ok());
  EXPECT_EQ(parsed.error->line, 0);
  EXPECT_EQ(parsed.error->Message("run.txt"),
            "run.txt: cannot read script: No such file or directory");
}

TEST(ScriptTest, LoadScriptOfFolderIsAnError) {
  ParsedScript parsed = LoadScript(testing::TempDir());
  ASSERT_FALSE(parsed.Ok());
  EXPECT_EQ(parsed.error->line, 0);
  // Just the start of the reason is checked, which leaves the wording for a folder open.
  EXPECT_NE(parsed.error->reason.find("cannot read script"), std::string::npos);
}

TEST(ScriptTest, LoadScriptReadsFileAsWritten) {
  const std::string file = testing::TempDir() + "/whirlix-script-test.txt";
  {
    // Binary mode writes the "\r\n" pairs as they stand. The inner scope closes the stream, so its
    // buffered text is on disk before LoadScript opens the file.
    std::ofstream out(file, std::ios::binary);
    out << "# windows editor\r\n3 tap /B\r\n1 text \"a b\"\r\n";
  }
  ParsedScript parsed = LoadScript(file);
  ASSERT_TRUE(parsed.Ok()) << parsed.error->Message(file);
  EXPECT_EQ(Describe(parsed.commands),
            Describe({Word(1, ScriptAction::Text, "a b", 3), Word(3, ScriptAction::Tap, "/B", 2)}));
  std::filesystem::remove(file);
}

TEST(ScriptTest, AByteOrderMarkStartsAScriptAndANulNeverEndsAFileName) {
  using enum ScriptAction;
  // The UTF-8 byte order mark, kept in a string of its own: a hex escape takes in every hex digit
  // that follows, so writing the script's leading 0 in the same literal would make it part of the
  // last escape.
  const std::string bom = "\xEF\xBB\xBF";
  ParsedScript marked = ParseScript(bom + "0 tap /A\n1 quit\n");
  ASSERT_TRUE(marked.Ok()) << marked.error->reason;
  EXPECT_EQ(Describe(marked.commands), Describe({Word(0, Tap, "/A", 1), Word(1, Quit, "", 2)}));
  // Only at the very start: elsewhere it is an unknown word.
  EXPECT_FALSE(ParseScript("0 quit\n" + bom + "1 quit\n").Ok());

  struct Case {
    // A std::string and not a C string, because the text goes on after the NUL.
    std::string text;
    const char* reason;
  };
  // The NUL is added as a character, since a std::string made from a plain literal would end
  // there. Passed on as a C string, the first name would be cut to "a" and another file would be
  // written, so both the quoted and the unquoted form are refused.
  const Case cases[] = {
      {std::string("3 dump \"a") + '\0' + "b.json\"", "dump: FILE holds a NUL byte"},
      {std::string("3 screenshot a") + '\0' + ".png", "screenshot: FILE holds a NUL byte"},
  };
  for (const Case& c : cases) {
    ParsedScript parsed = ParseScript(c.text);
    // PrintToString escapes the NUL, which keeps a failure message readable.
    ASSERT_FALSE(parsed.Ok()) << ::testing::PrintToString(c.text);
    EXPECT_EQ(parsed.error->line, 1);
    EXPECT_EQ(parsed.error->reason, c.reason);
  }
}

// A script is a file from outside: nothing but a regular file of a sane size is read, and what
// it writes lands beside it.
TEST(ScriptTest, LoadScriptReadsOnlyRegularFilesAndWritesBesideTheScript) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(testing::TempDir()) / "whirlix-script-files";
  // Clears what an earlier run may have left if it stopped before its last line. Otherwise mkfifo
  // would fail because the name exists.
  fs::remove_all(folder);
  fs::create_directories(folder / "sub");
  const fs::path fifo = folder / "fifo.txt";
  // Opening a FIFO for reading normally waits for a writer, and there is none here, so a loader
  // that simply opened it would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const fs::path huge = folder / "huge.txt";
  { std::ofstream create(huge); }
  // Grows the empty file to one byte over the limit, the smallest size that must be refused,
  // without writing the contents out.
  fs::resize_file(huge, MaxScriptBytes + 1);
  struct Case {
    fs::path file;
    const char* reason;
  };
  // /dev/zero reports a size of 0 but never comes to an end, so the size limit alone would not
  // stop it. The kind of file has to be checked as well.
  const Case refused[] = {
      {fifo, "cannot read script: it is a FIFO, not a regular file"},
      {"/dev/zero", "cannot read script: it is a character device, not a regular file"},
      {huge, "cannot read script: it is larger than 16 MiB"},
  };
  for (const Case& c : refused) {
    ParsedScript parsed = LoadScript(c.file);
    ASSERT_FALSE(parsed.Ok()) << c.file;
    EXPECT_EQ(parsed.error->line, 0);
    EXPECT_EQ(parsed.error->reason, c.reason);
  }

  // One level below the other files, so that paths taken from the script's own folder differ from
  // paths taken from its parent or the working directory.
  const fs::path script = folder / "sub" / "run.txt";
  // The temporary stream is destroyed at the end of the statement, which flushes the text before
  // the file is loaded.
  std::ofstream(script) << "1 dump state.json\n2 screenshot \"shots/a b.png\"\n"
                           "3 dump /tmp/abs.json\n4 tap /Ui/X\n";
  ParsedScript parsed = LoadScript(script);
  ASSERT_TRUE(parsed.Ok()) << parsed.error->Message(script.string());
  using enum ScriptAction;
  // Relative file names are joined to the script's folder and an absolute one stays as written.
  // The tap argument also begins with a slash, but it is an object path and is left alone.
  EXPECT_EQ(Describe(parsed.commands),
            Describe({Word(1, Dump, (folder / "sub" / "state.json").string(), 1),
                      Word(2, Screenshot, (folder / "sub" / "shots/a b.png").string(), 2),
                      Word(3, Dump, "/tmp/abs.json", 3), Word(4, Tap, "/Ui/X", 4)}));

  // A run that draws nothing refuses the first screenshot line of the file before it starts.
  std::ofstream(script) << "9 screenshot late.png\n1 dump a.json\n5 screenshot early.png\n";
  ParsedScript headless = LoadScript(script, false);
  ASSERT_FALSE(headless.Ok());
  EXPECT_EQ(headless.error->line, 1);
  EXPECT_EQ(headless.error->reason,
            "screenshot: needs rendering, which --headless skips; use --render-offscreen instead");
  // The same file loads when drawing is allowed, so the refusal came from the flag and not from
  // the script.
  EXPECT_TRUE(LoadScript(script, true).Ok());
  fs::remove_all(folder);
}

TEST(ScriptTest, CursorAnswersEachFrameInScriptOrder) {
  using enum ScriptAction;
  // Unsorted on purpose: the cursor must sort, keeping file order within frame 2.
  ScriptCursor cursor({Word(7, Quit, "", 5), Word(2, Tap, "/A", 1), Word(0, Pause, "", 2),
                       Word(2, Tap, "/B", 3), Word(2, Text, "c", 4)});
  // The frames are asked for out of order, so an answer must depend on the frame alone and not on
  // earlier calls. Frames before, between and after the scripted ones give an empty list.
  struct {
    long long frame;
    std::vector<ScriptCommand> expected;
  } const cases[] = {
      {2, {Word(2, Tap, "/A", 1), Word(2, Tap, "/B", 3), Word(2, Text, "c", 4)}},
      {7, {Word(7, Quit, "", 5)}},
      {0, {Word(0, Pause, "", 2)}},  // asked for after a later frame
      {1, {}},
      {8, {}},
      {-1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    // A span does not own its commands, so they are copied into a vector for Describe while the
    // cursor is alive.
    std::span<const ScriptCommand> due = cursor.Due(c.frame);
    EXPECT_EQ(Describe({due.begin(), due.end()}), Describe(c.expected));
  }
  // The largest frame, although that command was given first and other frames have been asked for
  // since.
  EXPECT_EQ(cursor.LastFrame(), 7);
  // An empty cursor has no last frame, which must stay distinct from a script that ends on frame
  // 0.
  EXPECT_EQ(ScriptCursor().LastFrame(), std::nullopt);
  // The temporary cursor lives to the end of the statement, so its span is still valid when
  // empty() is called.
  EXPECT_TRUE(ScriptCursor().Due(0).empty());
}

}  // namespace
}  // namespace engine

// scripts/check-layers on copies of the real source tree: the tree as it is passes, an include that
// goes up a layer is caught with its file and line, and the script's own exception list is kept
// honest (no stale entries, no headers, a reason for each).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/CommandRun.h"

namespace fs = std::filesystem;

namespace {

// Where the copies are taken from; the first test also checks this tree in place. The edits in
// this file go through TreeCopy and land under its temporary root, so a case never changes the
// real sources.
const fs::path kSource = PARK_SOURCE_DIR;

using testsupport::CommandRun;

// Starting the script through bash means it needs no execute permission, in the tree or in a copy.
// The single quotes keep a path with spaces in one piece; neither path may itself contain a single
// quote.
CommandRun RunCheck(const fs::path& script, const fs::path& root) {
    return testsupport::RunCommand("bash '" + script.string() + "' '" + root.string() + "'");
}

// A file that can't be opened reads as an empty string, without an error. Replace relies on this:
// on a missing file it finds nothing and returns false.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Overwrites the whole file, making its folders first so that a case can name a folder the tree
// doesn't have yet. The temporary stream closes at the end of its statement, so the text is on
// disk before the script runs.
void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// The number of lines of `file` (its last line ends with a newline).
int LineCount(const fs::path& file) {
    // Counts newlines: "a\nb\n" gives 2, but "a\nb" would give 1. Append therefore ends its text
    // with a newline before asking.
    const std::string text = ReadText(file);
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// A copy of the layer folders and of the script, removed at the end of the test.
class TreeCopy {
public:
    TreeCopy() {
        // mkdtemp replaces the X's in place with a unique suffix and creates the folder, so it
        // needs a writable string, and the path is known only after the call.
        std::string pattern = (fs::temp_directory_path() / "park-layers-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        // A layer that has no folder in the source tree yet is skipped, since copying it would
        // throw. The recursive option is what brings the subfolders along.
        for (const char* folder : {"engine", "foundation", "resources", "world", "park", "ui", "quests", "app"})
            if (fs::is_directory(kSource / folder))
                fs::copy(kSource / folder, root_ / folder, fs::copy_options::recursive);
        // copy_file doesn't create folders, so scripts/ has to exist before the script is copied
        // into it.
        fs::create_directories(root_ / "scripts");
        fs::copy_file(kSource / "scripts/check-layers", Script());
    }
    // The error_code overload reports a failed removal through ec instead of throwing, which in a
    // destructor would end the test program.
    ~TreeCopy() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Two objects with the same root_ would both delete it, and the first to go would take the
    // folder away from the other.
    TreeCopy(const TreeCopy&) = delete;
    TreeCopy& operator=(const TreeCopy&) = delete;

    // Check runs the copied script, not the original, so a Replace on scripts/check-layers changes
    // the exception list that the next Check uses.
    fs::path Script() const { return root_ / "scripts/check-layers"; }
    CommandRun Check() const { return RunCheck(Script(), root_); }

    // Appends `line` to `file` (made when missing); answers the line's number.
    int Append(const std::string& file, const std::string& line) const {
        // `line` must be a single line, because the number returned is that of the file's last
        // line. A file holding "a\nb" first gets its missing newline, then the new line, and the
        // answer is 3; a missing file gives 1. Without the added newline the include would be
        // glued to the last line and not start a line of its own.
        const fs::path path = root_ / file;
        std::string text = fs::exists(path) ? ReadText(path) : std::string();
        if (!text.empty() && text.back() != '\n') text += '\n';
        WriteText(path, text + line + "\n");
        return LineCount(path);
    }
    // Replaces the first `from` in `file` by `to`; false when `from` is not there.
    bool Replace(const std::string& file, const std::string& from, const std::string& to) const {
        // An empty `to` deletes the text. When `from` is absent the file is left untouched, so
        // callers assert the result: otherwise a case would go on to test an unchanged tree.
        std::string text = ReadText(root_ / file);
        const size_t at = text.find(from);
        if (at == std::string::npos) return false;
        text.replace(at, from.size(), to);
        WriteText(root_ / file, text);
        return true;
    }

private:
    fs::path root_;
};

// Plain, case-sensitive search. The expected texts are the script's own wording, so rewording a
// message there means changing it here too.
bool Has(const std::string& output, const std::string& text) { return output.find(text) != std::string::npos; }

}  // namespace

// ---- the tree as it is -----------------------------------------------------------------------

TEST(CheckLayers, TheSourceTreeAndACopyOfItAreOneWay) {
    const CommandRun tree = RunCheck(kSource / "scripts/check-layers", kSource);
    EXPECT_EQ(tree.exitCode, 0) << tree.output;
    EXPECT_TRUE(Has(tree.output, "layers one-way (engine < foundation < resources < world < park, ui, quests < app)"))
        << tree.output;

    // Checked separately so that a failure in a later case can be put down to that case's edit and
    // not to the copying.
    TreeCopy copy;
    const CommandRun run = copy.Check();
    EXPECT_EQ(run.exitCode, 0) << "a copy is the baseline of the cases below:\n" << run.output;
}

// ---- includes against the layers ---------------------------------------------------------------

TEST(CheckLayers, AnIncludeThatGoesUpALayerIsReportedWithItsFileLineAndWhatToDo) {
    struct Case {
        const char* what;
        // Relative to the root, and expected in the same form at the start of the reported line.
        const char* file;
        const char* include;
        const char* reported;  // after "file:line: "
        const char* advice;
    };
    // Each row adds one offending line. A row may name a file that doesn't exist, since Append
    // creates it.
    const Case cases[] = {
        {"foundation's header names the saving manager", "foundation/Main.h",
         "#include \"resources/AbstractSavingManager.h\"",
         "includes resources/AbstractSavingManager.h, but resources/ is above foundation/.",
         "declare a small interface in foundation/ that resources/ implements"},
        {"foundation's source names the debug tools", "foundation/Main.cpp", "#include \"world/DebugTools.h\"",
         "includes world/DebugTools.h, but world/ is above foundation/.", "move a plain type down into foundation/"},
        {"the saving record asks the world", "resources/AbstractSavingData.cpp", "#include \"world/DebugTools.h\"",
         "includes world/DebugTools.h, but world/ is above resources/.",
         "resources/ may include only engine/, foundation/ and resources/ headers"},
        {"a listed file with a header that is not listed for it", "resources/CollectAndCraftFunctions.cpp",
         "#include \"world/DebugTools.h\"", "includes world/DebugTools.h, but world/ is above resources/.",
         "exception list of scripts/check-layers"},
        {"the world reaches into the park", "world/AbstractUnit.cpp", "#include \"park/GameContent.h\"",
         "includes park/GameContent.h, but park/ is above world/.", "in world/ that park/ implements"},
        {"a folder still to come counts already", "resources/UnitData.h", "#include \"quests/QuestStep.h\"",
         "includes quests/QuestStep.h, but quests/ is above resources/.", "in resources/ that quests/ implements"},
        {"the game includes the program", "park/GameContent.cpp", "#include \"app/Content.h\"",
         "includes app/Content.h, but app/ is above park/.", "every folder but app/"},
        {"the engine includes the game", "engine/core/Log.h", "#include \"foundation/Main.h\"",
         "includes foundation/Main.h, but foundation/ is above engine/.", "engine/ knows nothing of the game"},
        {"angle brackets and spaces", "foundation/Timer.cpp", "  #  include <world/AbstractUnit.h>",
         "includes world/AbstractUnit.h, but world/ is above foundation/.", "in foundation/ that world/ implements"},
        {"a relative path that would hide the folder", "resources/CraftData.h", "#include \"../world/AbstractUnit.h\"",
         "includes ../world/AbstractUnit.h by a relative path.", "write includes from the tree's root"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row; in a shared one the earlier includes would stay and push the
        // count past 1.
        TreeCopy copy;
        const int line = copy.Append(c.file, c.include);
        const CommandRun run = copy.Check();
        EXPECT_EQ(run.exitCode, 1) << c.what << ": not refused\n" << run.output;
        // If foundation/Main.h had 40 lines, Append would return 41 and the output would have to
        // contain "foundation/Main.h:41: includes resources/AbstractSavingManager.h, but ...".
        EXPECT_TRUE(Has(run.output, std::string(c.file) + ":" + std::to_string(line) + ": " + c.reported))
            << c.what << ": the file, line and header are not reported\n" << run.output;
        EXPECT_TRUE(Has(run.output, c.advice)) << c.what << ": no advice \"" << c.advice << "\"\n" << run.output;
        EXPECT_TRUE(Has(run.output, "1 include(s) against the layers")) << c.what << "\n" << run.output;
    }
}

// Both includes are in place before the single run, in files of two different layers, so a script
// that stopped at its first finding would miss one line and the total of 2.
TEST(CheckLayers, EveryUpwardIncludeIsReportedNotOnlyTheFirst) {
    TreeCopy copy;
    const int first = copy.Append("foundation/Events.h", "#include \"world/AbstractStorage.h\"");
    const int second = copy.Append("world/AbstractStorage.cpp", "#include \"park/GameContent.h\"");
    const CommandRun run = copy.Check();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Has(run.output, "foundation/Events.h:" + std::to_string(first) + ": ")) << run.output;
    EXPECT_TRUE(Has(run.output, "world/AbstractStorage.cpp:" + std::to_string(second) + ": ")) << run.output;
    EXPECT_TRUE(Has(run.output, "2 include(s) against the layers")) << run.output;
}

TEST(CheckLayers, IncludesWithinALayerOrDownwardAndCommentedOutOnesPass) {
    struct Case {
        const char* what;
        const char* file;
        const char* include;
    };
    // The commented-out row uses an include that would go up a layer if it were live. Angle
    // brackets alone don't excuse an include, as the table above shows with
    // <world/AbstractUnit.h>; the fmt row passes although its folder is no layer.
    const Case cases[] = {
        {"down one layer", "world/AbstractUnit.cpp", "#include \"resources/AbstractSavingManager.h\""},
        {"down to the engine", "resources/UnitData.h", "#include \"engine/core/Log.h\""},
        {"park and ui are one layer", "park/GameContent.cpp", "#include \"ui/Screen.h\""},
        {"ui and quests are one layer", "ui/Screen.h", "#include \"quests/QuestStep.h\""},
        {"the program includes the park", "app/Content.cpp", "#include \"park/GameContent.h\""},
        {"a commented-out include", "foundation/Timer.cpp", "// #include \"world/AbstractUnit.h\""},
        {"a system header", "foundation/Timer.cpp", "#include <fmt/format.h>"},
    };
    for (const Case& c : cases) {
        TreeCopy copy;
        copy.Append(c.file, c.include);
        const CommandRun run = copy.Check();
        EXPECT_EQ(run.exitCode, 0) << c.what << ": refused\n" << run.output;
    }
}

// ---- the exception list ------------------------------------------------------------------------

TEST(CheckLayers, AListedExceptionThatNoLongerMatchesFailsUntilItIsRemoved) {
    TreeCopy copy;
    // Needs a header that the file includes and the exception list names. The newline in the
    // searched text removes the whole line. If the planner drops this include for good, the case
    // needs another listed pair.
    ASSERT_TRUE(copy.Replace("resources/CollectAndCraftFunctions.cpp", "#include \"world/StorageReserveType.h\"\n", ""))
        << "the planner's include that the case removes";
    const CommandRun run = copy.Check();
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(Has(run.output,
                    "the exception \"resources/CollectAndCraftFunctions.cpp includes world/StorageReserveType.h\" "
                    "matches no upward include any more: remove it from the list"))
        << run.output;
}

TEST(CheckLayers, TheExceptionListTakesSourceFilesWithAReasonOnly) {
    struct Case {
        const char* what;
        const char* line;      // added to the list
        const char* reported;  // in the output
    };
    // The last row has two fields instead of three; the one before it has the second bar but
    // nothing after it.
    const Case cases[] = {
        {"a header", "resources/CraftData.h | world/AbstractUnit.h | the craft task names its units",
         "the exception for resources/CraftData.h names a header"},
        {"no reason", "resources/CraftItemsSavingData.cpp | world/AbstractUnit.h |",
         "is not \"file | header | reason\": give all three"},
        {"no header", "resources/CraftItemsSavingData.cpp | the record", "is not \"file | header | reason\""},
    };
    for (const Case& c : cases) {
        TreeCopy copy;
        // Puts the entry first in the list, directly after the line that opens it. That line must
        // match the script character for character, so changing how the list is opened there
        // breaks this case and the next test.
        ASSERT_TRUE(copy.Replace("scripts/check-layers", "exceptions=$(cat <<'EOF'\n",
                                 std::string("exceptions=$(cat <<'EOF'\n") + c.line + "\n"))
            << "the list's opening line";
        const CommandRun run = copy.Check();
        EXPECT_EQ(run.exitCode, 1) << c.what << ": accepted\n" << run.output;
        // The case adds no include to go with its entry, so exit code 1 could also come from the
        // rule on stale entries. The message shows which rule refused it.
        EXPECT_TRUE(Has(run.output, c.reported)) << c.what << "\n" << run.output;
    }
}

TEST(CheckLayers, AListedIncludeIsAcceptedAndTheSameIncludeElsewhereIsNot) {
    TreeCopy copy;
    // The entry and its include must both be in before the check: the entry alone would be stale,
    // and the include alone would go up a layer.
    ASSERT_TRUE(copy.Replace("scripts/check-layers", "exceptions=$(cat <<'EOF'\n",
                             "exceptions=$(cat <<'EOF'\n"
                             "foundation/Timer.cpp | world/AbstractUnit.h | a case of the test\n"));
    copy.Append("foundation/Timer.cpp", "#include \"world/AbstractUnit.h\"");
    CommandRun run = copy.Check();
    EXPECT_EQ(run.exitCode, 0) << "the listed include\n" << run.output;

    // The listed include stays in Timer.cpp while Timer.h gets the same one, which shows that an
    // exception holds for its file and header together, not for the header everywhere.
    const int line = copy.Append("foundation/Timer.h", "#include \"world/AbstractUnit.h\"");
    run = copy.Check();
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(Has(run.output, "foundation/Timer.h:" + std::to_string(line) + ": includes world/AbstractUnit.h"))
        << run.output;
}

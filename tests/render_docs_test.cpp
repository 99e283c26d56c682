// vantrel-render's --help, its manual page and its bash completion, all written from one option
// table: each lists every option the others list, and the completion completes them in bash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "tests/file_bytes.h"
#include "tests/program_run.h"
#include "tests/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path kManPage = fs::path(VANTREL_BUILD_DIR) / "man" / "vantrel-render.1";
const fs::path kCompletion = fs::path(VANTREL_BUILD_DIR) / "completion" / "vantrel-render";

// The words that follow each occurrence of marker in text, up to a space, a quote or the line's end.
std::set<std::string> wordsAfter(const std::string& text, const std::string& marker)
{
    std::set<std::string> found;
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        const size_t begin = at + marker.size();
        found.insert(text.substr(begin, text.find_first_of(" '\n", begin) - begin));
    }
    return found;
}

std::string joined(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) text += name + " ";
    return text;
}

TEST(RenderDocs, TheManualPageAndTheCompletionListEveryOptionOfTheHelp)
{
    const ProgramResult help = runProgram({{"--help"}});
    ASSERT_TRUE(help.exited(0));
    // "  --name" at the start of a line of --help; ".TP" then ".B \-\-name" or ".BI \-\-name" in the page.
    const std::set<std::string> helped = wordsAfter(help.out, "\n  --");
    ASSERT_GE(helped.size(), 20u) << help.out;
    const std::string page = readText(kManPage);
    std::set<std::string> paged;
    for (const char* marker : {".TP\n.B \\-\\-", ".TP\n.BI \\-\\-"}) {
        for (const std::string& name : wordsAfter(page, marker)) {
            std::string plain;
            for (char c : name)
                if (c != '\\') plain += c;
            paged.insert(plain);
        }
    }
    EXPECT_EQ(joined(paged), joined(helped));
    const std::string completion = readText(kCompletion);
    const size_t list = completion.find("compgen -W '--");
    ASSERT_NE(list, std::string::npos) << completion;
    const std::string options = " " + completion.substr(list + 12, completion.find('\'', list + 12) - list - 12);
    EXPECT_EQ(joined(wordsAfter(options, " --")), joined(helped));
    EXPECT_EQ(page.find("@OPTIONS@"), std::string::npos);
}

// What bash offers after the words typed so far (the last one being completed).
std::string completions(const std::string& words, const fs::path& folder)
{
    const std::string script = "cd '" + folder.string() + "' && . '" + kCompletion.string() + "' && COMP_WORDS=(" +
                               words + ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _vantrel_render && "
                               "printf '%s\\n' \"${COMPREPLY[@]}\" > out";
    EXPECT_EQ(std::system(("bash -c " + shellQuote(script)).c_str()), 0) << script;
    return readText(folder / "out");
}

TEST(RenderDocs, TheCompletionCompletesOptionsAndTheirFiles)
{
    if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bash";
    ScratchFolder scratch{"render_docs_"};
    writeText(scratch.path / "frames.png", "");
    EXPECT_EQ(completions("vantrel-render --vi", scratch.path), "--video\n");
    EXPECT_EQ(completions("vantrel-render --fps 30 --as", scratch.path), "--asciicast\n");
    EXPECT_EQ(completions("vantrel-render --png fr", scratch.path), "frames.png\n");
    EXPECT_EQ(completions("vantrel-render --still 300000 fr", scratch.path), "frames.png\n");
    EXPECT_EQ(completions("vantrel-render --look r", scratch.path), "rays\n");
    EXPECT_EQ(completions("vantrel-render --png = fr", scratch.path), "frames.png\n");  // --png=fr
    EXPECT_EQ(completions("vantrel-render --look =", scratch.path), "console\nrays\n");  // --look=
    EXPECT_EQ(completions("vantrel-render --fps fr", scratch.path), "\n");  // a number: nothing offered
}

}  // namespace

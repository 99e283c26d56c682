// --help, the manual page and the bash completion, written from the option table.
#include <algorithm>
#include <cstring>
#include <utility>
#include <string>

#include "render/option_table.h"

namespace {

// The column where the help text of an option starts.
constexpr size_t kHelpColumn = 21;

// "--name VALUE" as --help and the completion show it.
std::string optionWords(const OptionRow& row)
{
    std::string words = std::string("--") + row.name;
    // A null value marks an option that takes none.
    if (row.value) words += std::string(" ") + row.value;
    return words;
}

// text with every '-' as roff's minus sign, so that man shows (and searches) real hyphens.
std::string roffDashes(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // "--fps" comes out as "\-\-fps".
        if (c == '-') out += '\\';
        out += c;
    }
    return out;
}

// The title of the group of options a row's --help heading starts: its words before " (" or ":"
// ("Frame schedule", "Outputs"); empty for none.
std::string sectionTitle(const OptionRow& row)
{
    if (!row.heading) return "";
    std::string title = row.heading;
    // A heading may start with line breaks that set it off in --help; the title must not.
    title.erase(0, title.find_first_not_of('\n'));
    // The earlier of the two marks ends the title. find gives npos for a missing one, so min picks
    // the other; with neither, the rest of the heading is kept whole.
    return title.substr(0, std::min(title.find(" ("), title.find(':')));
}

// man with @SPLIT@ and @WHOLE@ replaced by the outputs that --segment cuts and those it does not.
std::string withOutputLists(std::string man)
{
    std::string split, whole;
    for (const OptionRow& row : optionTable()) {
        // Rows without a make function are not outputs and belong in neither list.
        if (!row.make) continue;
        std::string& list = row.splitBySegment ? split : whole;
        list += (list.empty() ? "" : ", ") + roffDashes(std::string("--") + row.name);
    }
    for (const auto& [marker, list] : {std::pair{"@SPLIT@", split}, std::pair{"@WHOLE@", whole}}) {
        const size_t at = man.find(marker);
        // Replaces just the first occurrence of each marker; a text without markers passes through
        // unchanged.
        if (at != std::string::npos) man.replace(at, std::strlen(marker), list);
    }
    return man;
}

}  // namespace

// Walks the table in its own order, so a row's heading opens the group that lasts until the next
// heading.
void printRenderUsage(std::FILE* out)
{
    std::fputs(
        "Usage: vantrel-render [OPTION]...\n"
        "Simulates the Vantrel film headless, exactly as the demo shows it at a fixed frame rate,\n"
        "and writes what is asked for. Without an output option or --bench it only says so.\n"
        "\n",
        out);
    for (const OptionRow& row : optionTable()) {
        if (row.heading) std::fputs(row.heading, out);
        std::string line = "  " + optionWords(row);
        // A line of 9 characters gets 12 spaces. From 21 characters on there is no room for a gap,
        // so the help starts on the next line.
        line += line.size() < kHelpColumn ? std::string(kHelpColumn - line.size(), ' ')
                                          : "\n" + std::string(kHelpColumn, ' ');
        for (const char* c = row.help; *c; ++c) {
            line += *c;
            // Indents the continuation lines too. Help text should not end in a line break, or a
            // line of blanks would follow it.
            if (*c == '\n') line += std::string(kHelpColumn, ' ');
        }
        std::fputs((line + "\n").c_str(), out);
    }
    std::fputs(
        "Options take their value as the next word or after '=' (--fps=30).\n"
        "\n"
        "Exit status: 0 on success, 1 when an output cannot be written, 2 on bad usage.\n"
        "\n"
        "Examples:\n"
        "  vantrel-render --png frames/%05d.png --fps 30\n"
        "  vantrel-render --state state.jsonl --from 24000 --to 32000\n"
        "  vantrel-render --still 300000 water.png\n"
        "  vantrel-render --video vantrel.webm\n"
        "  vantrel-render --join vantrel.mp4 part1.mp4 part2.mp4 part3.mp4\n"
        "  vantrel-render --fps 30 --from 2.5s --to 0:04 --asciicast beat.cast\n"
        "  vantrel-render --bench\n",
        out);
}

// Builds one roff entry for each row and puts them all in place of the marker in page.
void printManualPage(std::FILE* out, const std::string& page)
{
    std::string options;
    for (const OptionRow& row : optionTable()) {
        const std::string heading = sectionTitle(row);
        if (!heading.empty()) options += ".SS " + heading + "\n";
        // .TP takes the line after it as the tag and the text that follows as the indented body,
        // so the name must come directly next.
        options += ".TP\n";
        const std::string name = roffDashes(std::string("--") + row.name);
        // .BI alternates bold and italic between its arguments. The quotes keep the leading space
        // and hold a value of several words together as one argument.
        if (row.value) options += ".BI " + name + " \" " + row.value + "\"\n";
        else options += ".B " + name + "\n";
        options += withOutputLists(row.man) + "\n";
    }
    // The marker includes its line break, as the options text already ends with one.
    const std::string marker = "@OPTIONS@\n";
    const size_t at = page.find(marker);
    if (at == std::string::npos) {
        std::fputs(page.c_str(), out);
        return;
    }
    std::fputs((page.substr(0, at) + options + page.substr(at + marker.size())).c_str(), out);
}

// Sorts the options into two case patterns, one completing file names and one nothing. Any word
// that matches no case is completed with the option names.
void printBashCompletion(std::FILE* out)
{
    // Options whose (last) value is a file name complete file names; other values nothing.
    std::string all, files, values;
    for (const OptionRow& row : optionTable()) {
        all += std::string(all.empty() ? "" : " ") + "--" + row.name;
        const std::string name = row.name;
        // Options without a value need no case, as the next word is a new option. --still takes
        // two values and is handled in the script itself.
        if (valueCount(row) != 1 || name == "look" || name == "colours") continue;  // those have cases of their own
        const bool namesFile = row.targets != 0 || name == "overlay";
        std::string& list = namesFile ? files : values;
        // '|' separates alternatives in a bash case pattern. Each list needs at least one option,
        // since an empty pattern is a syntax error.
        list += std::string(list.empty() ? "" : "|") + "--" + row.name;
    }
    // The three %s take files, values and all in that order, and a literal percent sign in the
    // script would have to be doubled. For "--png=fr" bash passes "--png", "=" and "fr": prev is
    // "=" at first, so the script steps back one more word to find --png.
    std::fprintf(out,
                 "# bash completion for vantrel-render (written from its option table)\n"
                 "_vantrel_render()\n"
                 "{\n"
                 "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                 "    # --name=value: bash splits the word at '='\n"
                 "    if [[ $cur == = ]]; then cur=; prev=${COMP_WORDS[COMP_CWORD-1]};\n"
                 "    elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then prev=${COMP_WORDS[COMP_CWORD-2]}; fi\n"
                 "    # --still CLOCK FILE: the word after the clock is the file\n"
                 "    if [[ $COMP_CWORD -ge 3 && ${COMP_WORDS[COMP_CWORD-2]} == --still ]]; then\n"
                 "        COMPREPLY=($(compgen -f -- \"$cur\")); return\n"
                 "    fi\n"
                 "    case $prev in\n"
                 "        --still) return ;;\n"
                 "        %s) COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
                 "        --look) COMPREPLY=($(compgen -W 'console rays' -- \"$cur\")); return ;;\n"
                 "        --colours) COMPREPLY=($(compgen -W '24bit 16' -- \"$cur\")); return ;;\n"
                 "        %s) return ;;\n"
                 "    esac\n"
                 "    COMPREPLY=($(compgen -W '%s' -- \"$cur\"))\n"
                 "}\n"
                 "complete -o filenames -F _vantrel_render vantrel-render\n",
                 files.c_str(), values.c_str(), all.c_str());
}

// Kept apart: <term.h> defines a macro for every capability name (lines, columns, ...).
#include "console/terminfo.h"

#include <cstdlib>

#include <curses.h>
#include <term.h>

namespace {

bool hasString(const char* name)
{
    const char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

// Terminals spell the direct-colour capability in more than one way.
bool hasDirectColour()
{
    return tigetflag("RGB") > 0 || tigetnum("RGB") > 0 || hasString("RGB") || tigetflag("Tc") > 0;
}

}  // namespace

TerminalFacts readTerminalFacts()
{
    TerminalFacts facts;
    facts.noColor = std::getenv("NO_COLOR");
    facts.colorTerm = std::getenv("COLORTERM");
    facts.term = std::getenv("TERM");
    facts.tmux = std::getenv("TMUX");
    if (facts.term == nullptr || facts.term[0] == '\0') return facts;
    int error = 0;
    // The descriptor only serves setupterm's size look-up; nothing is written to it.
    if (setupterm(facts.term, 1, &error) != OK) return facts;
    TERMINAL* const entry = cur_term;
    facts.terminfoFound = true;
    facts.colours = tigetnum("colors");
    facts.directColour = hasDirectColour();
    facts.cursorAddressing = hasString("cup");
    del_curterm(entry);
    return facts;
}

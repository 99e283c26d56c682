#include "console/charset_check.h"

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <langinfo.h>
#include <strings.h>

#include "console/nowait_output.h"

namespace {

// The variable the C library takes LC_CTYPE from: LC_ALL, then LC_CTYPE, then LANG (empty ones
// do not count).
const char* ctypeVariable()
{
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return name;
    }
    return nullptr;
}

bool isUtf8(const char* charset)
{
    return strcasecmp(charset, "UTF-8") == 0 || strcasecmp(charset, "UTF8") == 0;
}

// Whether a locale's name says UTF-8 ("en_GB.UTF-8", "de_DE.utf8").
bool namesUtf8(const char* name)
{
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

}  // namespace

const char* nonUtf8LocaleSetting()
{
    const char* variable = ctypeVariable();
    if (variable == nullptr) return nullptr;
    // The program runs in the "C" locale; the user's is looked at and put back.
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current != nullptr ? current : "C";
    const bool known = std::setlocale(LC_CTYPE, "") != nullptr;
    const bool utf8 = known && isUtf8(nl_langinfo(CODESET));
    std::setlocale(LC_CTYPE, saved.c_str());
    // A locale that is not installed: its name may still say UTF-8 (the terminal likely is).
    const char* value = std::getenv(variable);
    if (!known && namesUtf8(value)) return nullptr;
    if (utf8) return nullptr;
    static char setting[160];
    std::snprintf(setting, sizeof setting, "%s=%s", variable, value);
    return setting;
}

void warnOfNonUtf8Locale()
{
    const char* setting = nonUtf8LocaleSetting();
    if (setting == nullptr) return;
    char line[320];
    const int n = std::snprintf(line, sizeof line,
                                "vantrel: the locale (%s) is not UTF-8: the terminal may not show the picture's "
                                "shade characters, which are written in UTF-8 (a UTF-8 locale, e.g. LANG=C.UTF-8, "
                                "fits them)\n",
                                setting);
    if (n <= 0) return;
    NoWaitOutput standardError;
    openNoWaitOutput(standardError, 2);
    writeNoWait(standardError, line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
    closeNoWaitOutput(standardError);
}

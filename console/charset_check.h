// Whether the user's locale can show the picture: the shade characters are written in UTF-8.
#pragma once

/// The name and value of the variable that sets the character type ("LANG=C"), when the locale
/// is set and its character set is not UTF-8; null otherwise (also when no locale is set at all,
/// which says nothing about the terminal).
const char* nonUtf8LocaleSetting();

/// Says once on standard error, without waiting for it, that the terminal may not show the shade
/// characters, when nonUtf8LocaleSetting() finds a locale that is not UTF-8. Call before the
/// screen is taken.
void warnOfNonUtf8Locale();

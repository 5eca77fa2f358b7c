#pragma once

#include "TextMarker.h"

#include <string>

// User-interface language and translated texts. Message ids are the Russian texts (UTF-8);
// the English catalogue translates them.

// Full path of "locale.ini" in the user's data folder.
std::string GetLanguageParamsFileName();
// "RU" or "EN"; read from the language file once, then held for the rest of the run.
std::string GetLanguage();
// Writes the choice to the language file; the running program keeps its language.
void SetLanguage(const std::string& lang);
// Forgets the held language (the next GetLanguage reads the file again).
void ResetLanguage();
// Where the catalogues are: the "locale" folder beside the executable (the build tree), else
// the installed catalogues' folder relative to it ("<prefix>/share/locale").
std::string CatalogueFolder();
// Binds the catalogue domain of this program to CatalogueFolder() and selects the held
// language.
void BindCatalogue(const std::string& domain);
// The text after the translation layer (UTF-8).
std::string GetRes(const char* text);
inline std::string GetRes(const std::string& text) { return GetRes(text.c_str()); }

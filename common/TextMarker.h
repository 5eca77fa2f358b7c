#pragma once

// Marks a text for the catalogue where it is written and leaves it as it is: the text is
// translated later (TranslateComponent, GetRes). scripts/update-po.sh extracts it.
#define N_(text) text

// Marks a Russian text that stays as it is in every language: printed on the register, written
// to a file or a log, or a report line kept untranslated. The catalogue check skips it.
#define RU_(text) text

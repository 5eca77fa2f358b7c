#pragma once

// Marks a text for the catalogue where it is written and leaves it as it is: the text is
// translated later (TranslateComponent, GetRes). scripts/update-po.sh extracts it.
#define N_(text) text

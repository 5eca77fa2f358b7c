#pragma once

#include <QString>

class QObject;

// Marks a text for the catalogue where it is written and leaves it as it is: the text is
// translated later (TranslateComponent, GetResText). scripts/update-po.sh extracts it.
#define N_(text) text

// A resource text after the translation layer, for Qt code.
QString GetResText(const char* text);
QString GetResText(const QString& text);

// Translates every caption, label, hint, tab, menu and list item text of a form and its children.
void TranslateComponent(QObject* root);

#pragma once

#include "LangUtils.h"

#include <QString>

class QObject;

// A resource text after the translation layer, for Qt code.
QString GetResText(const char* text);
QString GetResText(const QString& text);

// Translates every caption, label, hint, tab, menu, list item and table or tree header text of a
// form and its children.
void TranslateComponent(QObject* root);

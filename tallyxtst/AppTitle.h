#pragma once

#include <QString>

class QWidget;

// The application title (the program block's, then the main window's caption + " KKT"): the
// caption of the boxes the pages show.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// A plain message: no icon, an OK button, the application title as caption.
void ShowMessage(QWidget* parent, const QString& text);

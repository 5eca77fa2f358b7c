#pragma once

#include <QString>

class QWidget;

// What the pages know of the program they run in, below the main window: its settings key, its
// title, the build's width and the driver's programmatic name.

// The settings key of the window and its pages, under the current user.
QString ProgramRegistryKey();

// The application title (the program block's, then the main window's caption + " KKT"): the
// caption of the boxes the pages show.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// A plain message: no icon, an OK button, the application title as caption.
void ShowMessage(QWidget* parent, const QString& text);

// The caption's word size: "(64-bit)" or "(32-bit)" for the running build.
QString BuildWidthText();

// The driver's programmatic name from its class registration (local machine); empty when the
// class is not registered.
QString GetProgID();

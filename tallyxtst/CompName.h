#pragma once

#include <QString>

class QWidget;

// Lets the user pick a computer of the local network. On confirmation computerName is the
// chosen name and the result is true; on cancel it is unchanged and the result is false.
bool BrowseComputer(QWidget* parent, QString& computerName, const QString& prompt, int helpContext);

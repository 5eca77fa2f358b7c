#include "CompName.h"

bool BrowseComputer(QWidget*, QString&, const QString&, int) { return false; }

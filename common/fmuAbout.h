#pragma once

#include "BaseForm.h"

#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

// The about box: a title, version lines, the maker's web site and support address.
class TfmAbout : public TBaseForm
{
    Q_OBJECT
public:
    explicit TfmAbout(QWidget* parent = nullptr);

    QLabel* NameLabel;
    QListWidget* lbVersion;
    QLabel* lblURL;
    QLabel* lblSupportMail;
    QPushButton* btnOK;

    void lblURLClick();
    void lblSupportMailClick();
};

// Shows the about box modally over parent with the title and one line per version string.
void ShowAboutBox(QWidget* parent, const QString& title, const QStringList& lines);
// Builds the box without showing it (for ShowAboutBox and tests).
TfmAbout* CreateAboutBox(QWidget* parent, const QString& title, const QStringList& lines);

#pragma once

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProcess;

// Lets the user pick a computer of the local network. On confirmation computerName is the
// chosen name and the result is true; on cancel it is unchanged and the result is false.
// The dialog has no help button, whatever helpContext says.
bool BrowseComputer(QWidget* parent, QString& computerName, const QString& prompt, int helpContext);

// The browse dialog: the hosts the local network announces over DNS-SD under any service type,
// by their names that resolve ("kassa-1.local", through avahi-browse when it is installed), and
// an editable name. Without Avahi the list stays empty and a name can still be typed.
class TBrowseFolderDlg : public QDialog
{
    Q_OBJECT
public:
    TBrowseFolderDlg(QWidget* parent, const QString& prompt, const QString& computerName);
    ~TBrowseFolderDlg() override;

    // The chosen (or typed) name.
    QString FolderName() const;
    // Fills the list; the item of the initial name, when there is one, is selected.
    void SetComputers(const QStringList& names);
    // The avahi-browse program (tests point it at a script); empty: looked up in PATH.
    static void SetAvahiBrowseProgram(const QString& program);

    QLabel* lblPrompt;
    QListWidget* lstComputers;
    QLineEdit* edtComputerName;
    QDialogButtonBox* buttons;

signals:
    void computersListed();

private:
    void startBrowse();
    void browseFinished();
    void placeOnScreen();
    void showEvent(QShowEvent* event) override;

    QString FInitialName;
    QProcess* FBrowse = nullptr;
    bool FPlaced = false;
};

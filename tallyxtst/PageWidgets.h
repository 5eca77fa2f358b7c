#pragma once

#include <QString>
#include <QValidator>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QLocale;
class QPushButton;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QSpinBox;
class QWidget;
class TReportLines;
struct TReportFormats;

// The report formats of the user's locale (the Russian defaults when the locale is "C").
TReportFormats SystemReportFormats();
// The locale's long time format without its time zone: hours, minutes and seconds.
QString TimeFormatOf(const QLocale& locale);

// The longest report line of the pages: a blank, a caption padded to 40, ": " and "[нет]".
constexpr int kReportLineChars = 48;
// The read-only report memo of the status pages: fixed-pitch font, no word wrap, never narrower
// than a report line of lineChars characters (kept in its property "reportLineChars").
QPlainTextEdit* CreateReportMemo(QWidget* parent, const QString& name = "Memo", int lineChars = kReportLineChars);
// The width a memo needs to show lineChars characters of its font with its vertical scroll bar.
int ReportMemoWidth(const QPlainTextEdit* memo, int lineChars);
// Replaces the memo's text by the report and puts the caret at the start.
void ShowReport(QPlainTextEdit* memo, const TReportLines& lines);

// A key filter on a line edit: only the given characters may be typed or pasted, and typing
// stops at maxLength characters (0: no limit). Unlike QLineEdit::setMaxLength it never cuts a
// text that is already longer, and the limit can change while the edit holds text.
class TKeyFilterValidator : public QValidator
{
    Q_OBJECT
public:
    TKeyFilterValidator(QLineEdit* edit, QString allowed, int maxLength = 0);
    State validate(QString& input, int& pos) const override;
    void setMaxLength(int maxLength) { FMaxLength = maxLength; }
    int maxLength() const { return FMaxLength; }

private:
    QString FAllowed;
    int FMaxLength;
    qsizetype FLength;
};
inline const QString kDigits = QStringLiteral("0123456789");
inline const QString kDigitsAndPoint = QStringLiteral("0123456789.");
TKeyFilterValidator* SetKeyFilter(QLineEdit* edit, const QString& allowed, int maxLength = 0);

// A line edit with its default text and length limit (0: none).
QLineEdit* CreateEdit(QWidget* parent, const QString& text, int maxLength = 0);
std::string EditText(const QLineEdit* edit);

// Paints an edit's field with the button-face colour (a read-only or disabled field) or, when
// buttonFace is false, with the window colour again.
void SetButtonFaceColour(QWidget* edit, bool buttonFace);

// A combo box whose rows carry codes; the row texts are resource texts (marked with N_) and
// pass through the translation layer.
using TCodeRows = std::vector<std::pair<const char*, int>>;
void FillCodeCombo(QComboBox* combo, const TCodeRows& rows);
// The code of the selected row (the row number itself when the row carries no code).
int SelectedCode(const QComboBox* combo);

// A button that runs no driver call (file dialogs, helper dialogs): errors of its body are shown
// in an error box, the silent abort shows nothing.
QPushButton* AddLocalButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint,
                            std::function<void()> body);
// A row of an edit "editName" (maxLength 0: no limit) and a narrow "..." button "buttonName" that
// runs browse, for a file or computer name; edit receives the edit.
QWidget* CreateBrowseRow(QWidget* parent, QLineEdit*& edit, const QString& editName, int maxLength,
                         const QString& buttonName, std::function<void()> browse);

// A combo box that may be narrower than its longest row (the drop-down list still shows whole
// rows), so that dense pages fit the main window.
QComboBox* CreateCombo(QWidget* parent, int minimumChars = 8);

// A vertical scroll area "sbParams" for a page's parameters; panel receives its content widget
// "pnlParams", already in the scroll area, for the caller to lay out.
QScrollArea* CreateParamsScroll(QWidget* page, QWidget*& panel);

// A spin edit without bounds (the whole int range) holding value.
QSpinBox* CreateUnboundedSpin(QWidget* parent, int value);

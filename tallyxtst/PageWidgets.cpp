/*
 * Builds the controls that pages are assembled from and carries values between them and plain C++
 * types. The widgets go to the parent passed in, so Qt's parent tree owns them, and the file keeps
 * no state of its own. A report travels from its collected lines into a fixed-pitch memo, coded
 * rows go into a combo box and come back as integers, and a button's click reaches its body
 * through RunGuarded. The locale's number, date and time formats are packed into closures that the
 * report formatters call later.
 */
#include "PageWidgets.h"

#include "LangTranslate.h"
#include "ReportText.h"
#include "ShowErrors.h"
#include "UiServices.h"
#include "untUtil.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <exception>
#include <limits>

// In a Qt time format the letter t stands for the time zone: "HH:mm:ss t" loses it and becomes
// "HH:mm:ss ", and the trim takes the blank left at the end.
QString TimeFormatOf(const QLocale& locale) { return locale.timeFormat(QLocale::LongFormat).remove('t').trimmed(); }

TReportFormats SystemReportFormats()
{
    TReportFormats formats;
    const QLocale locale = QLocale::system();
    // The two functions stay empty here, which is what makes FormatDate and FormatTime fall back
    // to their fixed layouts.
    if (locale.language() == QLocale::C)
        return formats;
    const QString point = locale.decimalPoint();
    // The field holds one character, so every separator other than a point is reported as a comma.
    formats.decimalSeparator = point == "." ? '.' : ',';
    const QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    // The long time format without the time zone.
    const QString timeFormat = TimeFormatOf(locale);
    // The format string is captured by value because the closure outlives this function's locals.
    formats.formatDate = [dateFormat](double value) {
        return DateTimeToQDateTime(value).date().toString(dateFormat).toStdString();
    };
    formats.formatTime = [timeFormat](double value) {
        return DateTimeToQDateTime(value).time().toString(timeFormat).toStdString();
    };
    return formats;
}

void SetButtonFaceColour(QWidget* edit, bool buttonFace)
{
    // The application's palette for this kind of widget, not the edit's own, which an earlier call
    // may have changed; that is how the normal colour can be found again.
    const QPalette standard = QApplication::palette(edit);
    QPalette palette = edit->palette();
    // Qt picks colours by widget state, so all three groups are set; otherwise the field would
    // change colour when disabled or when its window loses focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, standard.color(group, buttonFace ? QPalette::Button : QPalette::Base));
    edit->setPalette(palette);
}

int ReportMemoWidth(const QPlainTextEdit* memo, int lineChars)
{
    // Adds the text width, both document margins, both frame edges and the scroll bar. With
    // 8-pixel digits, 48 characters, margins of 4, a frame of 1 and a 16-pixel bar that is 384 + 8
    // + 2 + 16 = 410. One digit can stand for every character only in a fixed-pitch font.
    return memo->fontMetrics().horizontalAdvance(QString(lineChars, '0')) +
           2 * static_cast<int>(memo->document()->documentMargin()) + 2 * memo->frameWidth() +
           memo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, memo);
}

QPlainTextEdit* CreateReportMemo(QWidget* parent, const QString& name, int lineChars)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font("Courier New");
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(13);
    memo->setFont(font);
    memo->setProperty("reportLineChars", lineChars);
    // Must follow setFont, since the width is measured with the memo's current font.
    memo->setMinimumWidth(ReportMemoWidth(memo, lineChars));
    return memo;
}

void ShowReport(QPlainTextEdit* memo, const TReportLines& lines)
{
    memo->setPlainText(QString::fromStdString(lines.Text()));
    memo->moveCursor(QTextCursor::Start);
}

TKeyFilterValidator::TKeyFilterValidator(QLineEdit* edit, QString allowed, int maxLength)
    : QValidator(edit), FAllowed(std::move(allowed)), FMaxLength(maxLength), FLength(edit->text().size())
{
    // The length of the text in force (typed or set), to tell a shrinking text from a growing one.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { FLength = text.size(); });
}

// Called with the proposed text while FLength still holds the length of the text in force. With a
// limit of 5 and 8 characters present, deleting one gives 7, which is over the limit but not over
// 8, so it passes; typing a ninth is refused. An empty text is acceptable.
QValidator::State TKeyFilterValidator::validate(QString& input, int&) const
{
    for (const QChar c : input)
        if (!FAllowed.contains(c))
            return Invalid;
    // A text over the limit may still shrink, it may not grow.
    if (FMaxLength > 0 && input.size() > FMaxLength && input.size() > FLength)
        return Invalid;
    return Acceptable;
}

// The edit owns the validator as its QObject parent. The caller may keep the pointer to change the
// limit later, but not beyond the edit's life.
TKeyFilterValidator* SetKeyFilter(QLineEdit* edit, const QString& allowed, int maxLength)
{
    auto* validator = new TKeyFilterValidator(edit, allowed, maxLength);
    edit->setValidator(validator);
    return validator;
}

QLineEdit* CreateEdit(QWidget* parent, const QString& text, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    // Zero means no limit here, whereas QLineEdit would take it as room for no characters at all.
    // The limit is set before the text, so a longer default text is cut to it.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    edit->setText(text);
    return edit;
}

std::string EditText(const QLineEdit* edit) { return edit->text().toStdString(); }

void FillCodeCombo(QComboBox* combo, const TCodeRows& rows)
{
    combo->clear();
    for (const auto& [text, code] : rows)
        combo->addItem(GetResText(text), code);
    combo->setCurrentIndex(rows.empty() ? -1 : 0);
}

// A row filled with code 9 gives 9, whatever its position; a row without data gives its index.
// With nothing selected the result is -1.
int SelectedCode(const QComboBox* combo)
{
    const QVariant data = combo->currentData();
    return data.isValid() ? data.toInt() : combo->currentIndex();
}

QPushButton* AddLocalButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint,
                            std::function<void()> body)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    // The button is also the connection's context, so the body goes away with it. Its window is
    // looked up at the click, as the button may have been placed in another window since.
    QObject::connect(button, &QPushButton::clicked, button,
                     [button, body = std::move(body)] { RunGuarded(button->window(), body); });
    if (parent->layout())
        parent->layout()->addWidget(button);
    return button;
}

QWidget* CreateBrowseRow(QWidget* parent, QLineEdit*& edit, const QString& editName, int maxLength,
                         const QString& buttonName, std::function<void()> browse)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    edit = CreateEdit(row, "", maxLength);
    edit->setObjectName(editName);
    layout->addWidget(edit, 1);
    // The row already has its layout, so AddLocalButton itself appends the button to the right of
    // the edit; adding it here again would be redundant.
    auto* button = AddLocalButton(row, buttonName, "...", "", std::move(browse));
    button->setFixedWidth(32);
    return row;
}

namespace {
// Sized by its minimum contents length rather than its longest row, as the size policy
// AdjustToMinimumContentsLengthWithIcon sizes it; setting that policy builds the drop-down list
// at once, which made page creation slow, so the hints are narrowed here instead.
class TNarrowComboBox : public QComboBox
{
public:
    TNarrowComboBox(QWidget* parent, int minimumChars) : QComboBox(parent) { setMinimumContentsLength(minimumChars); }
    QSize sizeHint() const override { return Narrowed(QComboBox::sizeHint()); }
    QSize minimumSizeHint() const override { return Narrowed(QComboBox::minimumSizeHint()); }

private:
    // Asks the style how wide a combo box with the minimum number of characters is, frame and
    // arrow included, and takes the smaller width. At 8 pixels per X and 8 characters the contents
    // are 64; if the style adds 24, a hint of 200 becomes 88. The height is kept.
    QSize Narrowed(QSize size) const
    {
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QSize contents(fontMetrics().horizontalAdvance(QLatin1Char('X')) * minimumContentsLength(),
                             size.height());
        const QSize narrow = style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, this);
        size.setWidth(std::min(size.width(), narrow.width()));
        return size;
    }
};
} // namespace

QComboBox* CreateCombo(QWidget* parent, int minimumChars) { return new TNarrowComboBox(parent, minimumChars); }

QScrollArea* CreateParamsScroll(QWidget* page, QWidget*& panel)
{
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName("sbParams");
    // The panel follows the width of the view, which matters because the horizontal scroll bar is
    // switched off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget hands its ownership to the scroll area.
    panel = new QWidget;
    panel->setObjectName("pnlParams");
    // Set before the content: the layout of a hidden page is computed only when it is shown.
    scroll->setWidget(panel);
    return scroll;
}

QSpinBox* CreateUnboundedSpin(QWidget* parent, int value)
{
    auto* spin = new QSpinBox(parent);
    // The range comes before the value: under the spin box's default range of 0 to 99 a value of
    // 500 would be clamped to 99.
    spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    spin->setValue(value);
    return spin;
}

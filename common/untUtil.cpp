/*
 * Walks a form's widget tree once per call, sorts each widget by the kind of value it holds and
 * passes the ones worth storing to a visitor. Saving and loading are two visitors over the same
 * walk, so both derive identical names and pass over the same widgets. A name is built from object
 * names along the path, so renaming or reparenting a control leaves its stored value behind. Dates
 * pass through the conversion pair, which must stay inverse to each other.
 */
#include "untUtil.h"

#include "BaseForm.h"
#include "Registry.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitterHandle>
#include <QTextEdit>

#include <cmath>

namespace {

const QDateTime kEpoch(QDate(1899, 12, 30), QTime(0, 0));

// The visitors static_cast on this value alone, so a kind may be returned only for widgets of the
// matching Qt class.
enum class Kind
{
    None,
    Container,
    SpinInt,
    Edit,
    Memo,
    PlainMemo,
    Combo,
    Check,
    Radio,
    DateTime
};

// Tested on a child before the walk goes into it, which drops the whole subtree. The root control
// handed to the walk is not tested itself.
bool isSecret(const QWidget* w)
{
    if (ControlTag(w) == kNoSaveTag || w->property("secret").toBool())
        return true;
    if (auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->echoMode() == QLineEdit::Password || edit->echoMode() == QLineEdit::PasswordEchoOnEdit ||
               edit->echoMode() == QLineEdit::NoEcho;
    return false;
}

// Order matters: QSpinBox and QDateTimeEdit derive from QAbstractSpinBox and must be recognised
// before the general test for it. None also stops the descent into the widget.
Kind kindOf(QWidget* w)
{
    if (qobject_cast<QLabel*>(w) || qobject_cast<QSplitterHandle*>(w))
        return Kind::None;
    if (qobject_cast<QSpinBox*>(w))
        return Kind::SpinInt;
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->isReadOnly() ? Kind::None : Kind::Edit;
    if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        return m->isReadOnly() ? Kind::None : Kind::PlainMemo;
    if (auto* m = qobject_cast<QTextEdit*>(w))
        return m->isReadOnly() ? Kind::None : Kind::Memo;
    if (qobject_cast<QComboBox*>(w))
        return Kind::Combo;
    if (qobject_cast<QCheckBox*>(w))
        return Kind::Check;
    if (qobject_cast<QRadioButton*>(w))
        return Kind::Radio;
    if (qobject_cast<QDateTimeEdit*>(w))
        return Kind::DateTime;
    // Other spin boxes, such as QDoubleSpinBox, are neither stored nor entered.
    if (qobject_cast<QAbstractSpinBox*>(w))
        return Kind::None;
    return Kind::Container;
}

// Qt's own inner widgets (a tab widget's stack, a scroll area's viewport) and widgets marked
// "pathTransparent" (a splitter) add no path segment.
bool isInternal(const QWidget* w)
{
    return w->objectName().startsWith("qt_") || w->property("pathTransparent").toBool();
}

// With prefix "Main", an edit "edName" on page "tab" of the tab widget "pages" is visited as
// "Main.pages.tab.edName". Siblings need distinct object names, or they share one stored value.
template <typename Visit> void walk(const QString& prefix, QWidget* control, Visit&& visit)
{
    for (QObject* object : control->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || isSecret(child))
            continue;
        const Kind kind = kindOf(child);
        if (kind == Kind::None)
            continue;
        // An internal widget is only passed through: its children keep the parent's prefix, and it
        // is never visited itself.
        if (isInternal(child)) {
            walk(prefix, child, visit);
            continue;
        }
        const QString name = prefix + "." + child->objectName();
        if (kind == Kind::Container)
            walk(name, child, visit);
        else
            visit(name, child, kind);
    }
}

} // namespace

// Wall-clock arithmetic (days and time of day), so daylight-saving changes never shift a value.
// Before the epoch the whole part counts the days and the fraction's absolute value is the time
// of day, as the driver's dates do.
double QDateTimeToDateTime(const QDateTime& value)
{
    // 1900-01-01 12:00 gives 2.5; 1899-12-29 06:00 is day -1 and gives -1.25.
    const qint64 days = kEpoch.date().daysTo(value.date());
    const double time = value.time().msecsSinceStartOfDay() / 86400000.0;
    return days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
}

QDateTime DateTimeToQDateTime(double value)
{
    // Truncation goes towards zero, so -1.25 splits into day -1 and 06:00; rounding down would
    // give day -2.
    const double whole = std::trunc(value);
    const qint64 msecs = std::llround(std::fabs(value - whole) * 86400000.0);
    const QDate date = kEpoch.date().addDays(static_cast<qint64>(whole));
    // Rounding to milliseconds can reach a full day, as 1.999999999 does; QTime cannot hold that,
    // so it becomes midnight of the next day.
    if (msecs >= 86400000)
        return QDateTime(date.addDays(1), QTime(0, 0));
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)));
}

void SaveControlParams(const QString& prefix, QWidget* control, TRegistry& registry)
{
    walk(prefix, control, [&](const QString& name, QWidget* w, Kind kind) {
        switch (kind) {
        case Kind::SpinInt: registry.WriteInteger(name, static_cast<QSpinBox*>(w)->value()); break;
        case Kind::Edit:
            registry.WriteString(name, static_cast<QLineEdit*>(w)->text().left(kMaxSavedTextLength));
            break;
        case Kind::PlainMemo:
            registry.WriteString(name, static_cast<QPlainTextEdit*>(w)->toPlainText().left(kMaxSavedTextLength));
            break;
        case Kind::Memo:
            registry.WriteString(name, static_cast<QTextEdit*>(w)->toPlainText().left(kMaxSavedTextLength));
            break;
        case Kind::Combo: registry.WriteInteger(name, static_cast<QComboBox*>(w)->currentIndex()); break;
        case Kind::Check: registry.WriteBool(name, static_cast<QCheckBox*>(w)->isChecked()); break;
        case Kind::Radio: registry.WriteBool(name, static_cast<QRadioButton*>(w)->isChecked()); break;
        case Kind::DateTime:
            registry.WriteDateTime(name, QDateTimeToDateTime(static_cast<QDateTimeEdit*>(w)->dateTime()));
            break;
        default: break;
        }
    });
}

int LoadControlParams(const QString& prefix, QWidget* control, TRegistry& registry)
{
    int skipped = 0;
    walk(prefix, control, [&](const QString& name, QWidget* w, Kind kind) {
        // A control without a stored value keeps its present one and is not counted as skipped.
        if (!registry.ValueExists(name))
            return;
        try {
            switch (kind) {
            // The setters emit the controls' change signals, so connected handlers run during
            // loading.
            case Kind::SpinInt: static_cast<QSpinBox*>(w)->setValue(registry.ReadInteger(name)); break;
            case Kind::Edit: static_cast<QLineEdit*>(w)->setText(registry.ReadString(name)); break;
            case Kind::PlainMemo: static_cast<QPlainTextEdit*>(w)->setPlainText(registry.ReadString(name)); break;
            case Kind::Memo: static_cast<QTextEdit*>(w)->setPlainText(registry.ReadString(name)); break;
            case Kind::Combo: {
                auto* combo = static_cast<QComboBox*>(w);
                const int index = registry.ReadInteger(name);
                // Fill the list before loading: a stored 5 with three items selects item 0, as
                // does a saved -1 (no selection).
                combo->setCurrentIndex(index < 0 || index >= combo->count() ? 0 : index);
                break;
            }
            case Kind::Check: static_cast<QCheckBox*>(w)->setChecked(registry.ReadBool(name)); break;
            case Kind::Radio: static_cast<QRadioButton*>(w)->setChecked(registry.ReadBool(name)); break;
            case Kind::DateTime:
                static_cast<QDateTimeEdit*>(w)->setDateTime(DateTimeToQDateTime(registry.ReadDateTime(name)));
                break;
            default: break;
            }
        } catch (const ERegistryException&) {
            ++skipped; // a value of the wrong type is left out; the others still load
        }
    });
    return skipped;
}

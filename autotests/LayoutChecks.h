#pragma once

// Layout checks of a shown widget at its size, shared by the layout tests of the programs.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStringList>
#include <QStyle>
#include <QTextEdit>
#include <QWidget>

namespace LayoutChecks {

inline QString nameOf(const QWidget* w)
{
    QString name = w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        name += " \"" + button->text() + '"';
    else if (auto* label = qobject_cast<const QLabel*>(w))
        name += " \"" + label->text().left(40) + '"';
    return name;
}

// Inside a scroll area's content: it may run past the bottom of the root (it scrolls).
inline bool insideScrollContent(const QWidget* w, const QWidget* root)
{
    for (const QWidget* p = w; p && p != root; p = p->parentWidget()) {
        const QWidget* viewport = p->parentWidget();
        auto* scroll = viewport ? qobject_cast<const QScrollArea*>(viewport->parentWidget()) : nullptr;
        if (scroll && scroll->widget() == p)
            return true;
    }
    return false;
}

// The text of a button or a one-line label is cut when the control is narrower than its text.
inline bool textCut(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->wordWrap() || label->text().isEmpty() || label->textFormat() == Qt::RichText ||
            !label->pixmap().isNull())
            return false;
        return label->width() < label->fontMetrics().boundingRect(QRect(0, 0, 10000, 10000), 0, label->text()).width();
    }
    if (auto* button = qobject_cast<const QPushButton*>(w)) {
        // The text inside the button's frame (a push button clips its text, it never elides).
        const int margin = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        const int text = button->fontMetrics().horizontalAdvance(QString(button->text()).remove('&'));
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        return button->width() < text + icon + 2 * margin;
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        return w->width() < w->minimumSizeHint().width();
    return false;
}

// Every visible control lies inside the root, no text is cut, no scroll area hides controls to
// the right, and the root is not smaller than its layout's minimum.
inline QStringList Problems(QWidget* root)
{
    QStringList problems;
    const QSize minimum = root->minimumSizeHint();
    if (minimum.width() > root->width() || minimum.height() > root->height())
        problems << QString("needs %1 x %2, has %3 x %4")
                        .arg(minimum.width())
                        .arg(minimum.height())
                        .arg(root->width())
                        .arg(root->height());
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || w->isWindow())
            continue;
        if (!insideScrollContent(w, root)) {
            const QRect r(w->mapTo(root, QPoint(0, 0)), w->size());
            if (!root->rect().contains(r))
                problems << nameOf(w) + " lies outside";
        }
        if (textCut(w))
            problems << nameOf(w) + " has its text cut";
        if (auto* scroll = qobject_cast<QScrollArea*>(w))
            if (scroll->widget() && scroll->widget()->width() > scroll->viewport()->width())
                problems << nameOf(w) + " hides controls to the right";
    }
    return problems;
}

// Every read-only memo shows a whole report line: lineChars characters of its font, or as many
// as its property "reportLineChars" names.
inline QStringList MemoProblems(QWidget* root, int lineChars)
{
    QStringList problems;
    for (QPlainTextEdit* memo : root->findChildren<QPlainTextEdit*>()) {
        if (!memo->isVisibleTo(root) || !memo->isReadOnly())
            continue;
        const int chars =
            memo->property("reportLineChars").isValid() ? memo->property("reportLineChars").toInt() : lineChars;
        const int needed = memo->fontMetrics().horizontalAdvance(QString(chars, '0')) +
                           2 * static_cast<int>(memo->document()->documentMargin());
        if (memo->viewport()->width() < needed)
            problems << QString("%1 shows %2 px of a %3 px report line")
                            .arg(nameOf(memo))
                            .arg(memo->viewport()->width())
                            .arg(needed);
    }
    return problems;
}

} // namespace LayoutChecks

#pragma once

#include "PageLoops.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

class QCheckBox;
class QObject;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class QWidget;
class TDriver;
class TPage;

// Shared pieces of the printing, graphics, table and service pages.

// A spin edit with its range and default.
QSpinBox* CreateSpin(QWidget* parent, int minimum, int maximum, int value);
// A spin edit without bounds (the whole integer range).
QSpinBox* CreateFreeSpin(QWidget* parent, int value);

// The page body: a vertical scroll area filling the page; returns the layout of its content.
QVBoxLayout* CreatePageBody(TPage* page);
// A group box "name" with a vertical layout, added to the body.
QGroupBox* AddGroup(QVBoxLayout* body, const QString& name, const QString& title);
// A "label + control" panel (form layout) inside a group box.
QWidget* AddFormPanel(QGroupBox* group);
// A check box "name" on its own row of a group box.
QCheckBox* AddGroupCheck(QGroupBox* group, const QString& caption, const QString& name, bool checked);
// A panel without a layout for buttons; LayButtons puts them in a grid of the given columns.
QWidget* AddButtonPanel(QGroupBox* group);
void LayButtons(QWidget* panel, const std::vector<QPushButton*>& buttons, int columns = 2);

// The print flags as check boxes; only the boxes a page creates are written.
struct TPrintFlags
{
    QCheckBox* chkUseReceiptRibbon = nullptr;
    QCheckBox* chkUseJournalRibbon = nullptr;
    QCheckBox* chkUseSlipDocument = nullptr;
    QCheckBox* chkCarryStrings = nullptr;
    QCheckBox* chkDelayedPrint = nullptr;
    QCheckBox* chkUseSlipCheck = nullptr;

    // Receipt, journal and slip document (on), carry strings (off), delayed print (off) and,
    // with slipCheck, "Слип-чек" (off); laid out in two columns.
    QWidget* Create(QWidget* parent, bool carryStrings, bool slipCheck);
    // Writes the flags in the order receipt, journal, slip document, carry strings, delayed
    // print, and the slip check when withSlipCheck.
    void Apply(TDriver& driver, bool withSlipCheck) const;
};

// Runs body as an operation of page with only the stop buttons enabled while it runs (the
// page's other buttons stay off, and the window is locked while the loop pumps events with
// PumpEvents); the stop buttons end disabled.
void RunStoppable(TPage* page, std::initializer_list<QPushButton*> stopButtons, const std::function<void()>& body);

// Every other button of page, once its own operation has ended, leaves the stop buttons
// disabled (the operation bracket enables every button). Call after the buttons exist.
void KeepStopsOff(TPage* page, std::initializer_list<QPushButton*> stopButtons);
// A multi-line text limited to maxLength characters.
void LimitText(QPlainTextEdit* memo, int maxLength);

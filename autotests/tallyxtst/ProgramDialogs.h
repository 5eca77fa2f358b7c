#pragma once

// The dialogs of the test program, by class: what tallyxtst_render lists and the walks open.
#include "CompName.h"
#include "DriverSettingsDialog.h"
#include "LangTranslate.h"
#include "fmuAbout.h"
#include "fmuDump.h"
#include "fmuExpayments.h"
#include "fmuReasonCodes.h"
#include "fmuSelectFNDocumentRange.h"
#include "untDriver.h"

#include <functional>
#include <vector>

struct TDialogEntry
{
    const char* className;
    std::function<QWidget*()> create;
};

inline const std::vector<TDialogEntry>& ProgramDialogs()
{
    static const std::vector<TDialogEntry> dialogs = {
        {"TfmReasonCodes", [] { return new TfmReasonCodes; }},
        {"TfmExPayments", [] { return new TfmExPayments; }},
        {"TfmAbout", [] { return new TfmAbout; }},
        {"TDriverSettingsDialog", [] { return new TDriverSettingsDialog(Driver().control()); }},
        {"TBrowseFolderDlg",
         [] { return new TBrowseFolderDlg(nullptr, GetResText("Укажите имя компьютера"), QString()); }},
        {"TfmSelectFNDocumentRange", [] { return new TfmSelectFNDocumentRange(nullptr, 5); }},
        {"TfmDump", [] { return new TfmDump; }},
    };
    return dialogs;
}

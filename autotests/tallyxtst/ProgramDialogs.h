/*
 * Pairs class names with functions that create the dialogs, so a caller can list the names without
 * building a window. Each call of a create function makes a new widget, which the caller receives
 * as a raw pointer and has to free.
 */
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
#include <string>
#include <vector>

// The dump viewer with 300 bytes of a counting dump.
inline QWidget* CreateSampleDumpViewer()
{
    std::string dump;
    // The cast keeps the low byte, so the values run 0 to 255 and then start again, ending with 43
    // for i = 299.
    for (int i = 0; i < 300; ++i)
        dump += static_cast<char>(i);
    auto* viewer = new TfmDump;
    viewer->SetDump(dump, {7, "RAM"});
    return viewer;
}

struct TDialogEntry
{
    const char* className;
    std::function<QWidget*()> create;
};

inline const std::vector<TDialogEntry>& ProgramDialogs()
{
    // Built once, at the first call. Driver() inside an entry runs only when that dialog is
    // created.
    static const std::vector<TDialogEntry> dialogs = {
        {"TfmReasonCodes", [] { return new TfmReasonCodes; }},
        {"TfmExPayments", [] { return new TfmExPayments; }},
        {"TfmAbout", [] { return new TfmAbout; }},
        {"TDriverSettingsDialog", [] { return new TDriverSettingsDialog(Driver().control()); }},
        {"TBrowseFolderDlg",
         [] { return new TBrowseFolderDlg(nullptr, GetResText("Укажите имя компьютера"), QString()); }},
        {"TfmSelectFNDocumentRange", [] { return new TfmSelectFNDocumentRange(nullptr, 5); }},
        {"TfmDump", CreateSampleDumpViewer},
    };
    return dialogs;
}

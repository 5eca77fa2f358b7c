/*
 * Shows a report memo beside a column of buttons and fills it through a TMemoListing. The get
 * button hands the listing a writer that runs WriteFullStatus on the driver, and the stop button
 * works on that same listing, so the two must share one object. Saving takes the text the memo
 * holds at that moment.
 */
#include "fmuFullStatus.h"

#include "LangTranslate.h"
#include "PageWidgets.h"
#include "UiServices.h"
#include "untDriver.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmFullStatus::TfmFullStatus(QWidget* owner) : TPage(owner)
{
    setObjectName("fmFullStatus");
    setWindowTitle("Полное состояние");
    auto* layout = new QHBoxLayout(this);
    Memo = CreateReportMemo(this);
    layout->addWidget(Memo, 1);
    auto* buttons = new QWidget(this);
    buttons->setObjectName("pnlButtons");
    auto* column = new QVBoxLayout(buttons);
    column->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buttons);
    // Must come before the stop button is made, because AddStopButton receives *FListing and would
    // otherwise dereference a null pointer.
    FListing = std::make_unique<TMemoListing>(Memo, kDumpLineWidth, kDumpBoolWidth, kDumpSeparatorWidth);
    btnFullEcrStatus =
        AddDriverButton(buttons, "btnFullEcrStatus", "Получить", "GetECRStatus", [this] { btnFullEcrStatusClick(); });
    btnInterrupt = AddStopButton(buttons, "btnInterrupt", "Прервать", *FListing);
    // "Прервать" stays usable after a dump.
    FListing->SetStopButton(nullptr);
    btnSaveToFile = AddLocalButton(buttons, "btnSaveToFile", "Сохранить", "", [this] { btnSaveToFileClick(); });
    column->addStretch(1);
    TranslatePage();
}

void TfmFullStatus::btnFullEcrStatusClick()
{
    // Stays usable while the other buttons are disabled.
    btnInterrupt->setEnabled(true);
    FListing->Run([](TReportLines& lines, TDumpContext& context) { WriteFullStatus(lines, Driver(), context); });
}

void TfmFullStatus::btnSaveToFileClick()
{
    const QString fileName =
        Ui().getSaveFileName(this, GetResText("Сохранить"), GetResText("Текстовые файлы (*.txt);;Все файлы (*)"));
    // A cancelled dialog returns an empty name; nothing is written then.
    if (fileName.isEmpty())
        return;
    SaveMemoToFile(Memo, fileName);
}

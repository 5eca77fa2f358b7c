#pragma once

#include "FullStatusReport.h"

#include <QString>

#include <functional>

class QPlainTextEdit;
class QPushButton;
class QWidget;
class TPage;

// A long report written into a memo while it runs (full status dump, register lists): the
// lines appear as they come, the message loop runs between driver calls so "Прервать" is
// noticed, and a silent abort's message becomes the memo's last line.
class TMemoListing
{
public:
    TMemoListing(QPlainTextEdit* memo, int lineWidth, int boolWidth, int separatorWidth);
    // The button enabled while a listing runs (none: only the page's own state).
    void SetStopButton(QPushButton* button) { FStopButton = button; }
    QPushButton* StopButton() const { return FStopButton; }

    // Runs inside the page's operation: clears the memo and the stop flag, enables the stop
    // button, runs body, appends the abort's line, puts the caret at the start.
    void Run(const std::function<void(TReportLines&, TDumpContext&)>& body);
    void RequestStop() { FStop = true; }
    bool StopRequested() const { return FStop; }

private:
    void flush(const TReportLines& lines);

    QPlainTextEdit* FMemo;
    QPushButton* FStopButton = nullptr;
    int FLineWidth, FBoolWidth, FSeparatorWidth;
    bool FStop = false;
    size_t FShown = 0;
};

// A page button that runs a listing as the page's operation and disables the stop button
// again afterwards (the operation's end enables every button).
QPushButton* AddListingButton(TPage* page, QWidget* parent, const QString& name, const QString& caption,
                              const QString& hint, TMemoListing& listing, std::function<void()> body);
// A plain button that asks a running listing to stop; it becomes the listing's stop button.
QPushButton* AddStopButton(QWidget* parent, const QString& name, const QString& caption, TMemoListing& listing);

// Writes the memo's lines to a file in UTF-8 with the platform's line ends; raises with the
// file's error on failure.
void SaveMemoToFile(const QPlainTextEdit* memo, const QString& fileName);

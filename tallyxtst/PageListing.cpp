/*
 * Shows a long report in a text box while it is still being produced. Run gives the body a line
 * buffer and a yield callback; each yield appends the new lines, processes pending events and
 * reports whether Stop was pressed. The buttons capture the listing by reference, so it must
 * outlive them.
 */
#include "PageListing.h"

#include "LangTranslate.h"
#include "PageLoops.h"
#include "PageWidgets.h"
#include "untPages.h"

#include <QFile>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTextCursor>

#include <stdexcept>

TMemoListing::TMemoListing(QPlainTextEdit* memo, int lineWidth, int boolWidth, int separatorWidth)
    : FMemo(memo), FLineWidth(lineWidth), FBoolWidth(boolWidth), FSeparatorWidth(separatorWidth)
{}

void TMemoListing::flush(const TReportLines& lines)
{
    const auto& all = lines.Lines();
    if (FShown >= all.size())
        return;
    QString text;
    for (; FShown < all.size(); ++FShown) {
        // The line break goes before each line but the first, so the text never ends in an empty
        // line.
        if (FShown > 0)
            text += '\n';
        text += QString::fromStdString(all[FShown]);
    }
    // A separate cursor appends the text without moving the user's own cursor or selection.
    QTextCursor cursor(FMemo->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}

void TMemoListing::Run(const std::function<void(TReportLines&, TDumpContext&)>& body)
{
    FMemo->clear();
    FShown = 0;
    FStop = false;
    if (FStopButton)
        FStopButton->setEnabled(true);
    TReportLines lines(FLineWidth, FBoolWidth, FSeparatorWidth);
    TDumpContext context;
    context.formats = SystemReportFormats();
    context.yield = [this](const TReportLines& written) {
        flush(written);
        // Handling events here is what lets a click on Stop set FStop while the body is running.
        PumpEvents();
        return FStop;
    };
    try {
        body(lines, context);
    } catch (const EAbort& e) {
        // An abort counts as a normal end: its message becomes the last line, whereas other
        // exceptions show the lines so far and travel on.
        lines.AddText(e.what());
    } catch (...) {
        flush(lines);
        throw;
    }
    flush(lines);
    FMemo->moveCursor(QTextCursor::Start);
}

QPushButton* AddListingButton(TPage* page, QWidget* parent, const QString& name, const QString& caption,
                              const QString& hint, TMemoListing& listing, std::function<void()> body)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    QObject::connect(button, &QPushButton::clicked, page, [page, &listing, body = std::move(body)] {
        page->RunOperation(body);
        if (listing.StopButton())
            listing.StopButton()->setEnabled(false);
    });
    if (parent->layout())
        parent->layout()->addWidget(button);
    return button;
}

QPushButton* AddStopButton(QWidget* parent, const QString& name, const QString& caption, TMemoListing& listing)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    QObject::connect(button, &QPushButton::clicked, button, [&listing] { listing.RequestStop(); });
    listing.SetStopButton(button);
    if (parent->layout())
        parent->layout()->addWidget(button);
    return button;
}

void SaveMemoToFile(const QPlainTextEdit* memo, const QString& fileName)
{
    // QSaveFile replaces the target only on commit, so a failed write leaves an existing file
    // intact.
    QSaveFile file(fileName);
    QString text = memo->toPlainText();
    if (!text.isEmpty())
        text += '\n';
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw std::runtime_error(
            (GetResText("Не удалось записать файл") + " \"" + fileName + "\": " + file.errorString()).toStdString());
}

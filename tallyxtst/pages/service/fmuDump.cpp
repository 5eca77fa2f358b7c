/*
 * Shows a block of raw bytes as a table and lets the user save it or compare it with a file.
 * ShowDumpDlg creates the dialog, fills it through SetDump and returns when the user closes it.
 * The dialog keeps its own copy of the bytes, and both saving and comparing work on that copy, not
 * on the text in the grid. SaveDumpFile is a free function, so bytes can be saved without opening
 * the dialog.
 */
#include "fmuDump.h"

#include "DumpFormat.h"
#include "FileUtils.h"
#include "LangTranslate.h"
#include "PageWidgets.h"
#include "ProgramInfo.h"
#include "UiServices.h"

#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

const char kAllFiles[] = "Все файлы(*.*) (*)";

} // namespace

void SaveDumpFile(const QString& fileName, const std::string& dump)
{
    QFile file(fileName);
    // A write that stores fewer bytes than asked counts as a failure just like a file that can't
    // be opened. The sizes are compared because QFile::write reports the number of bytes it took,
    // or -1 on an error.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(dump.data(), static_cast<qint64>(dump.size())) != static_cast<qint64>(dump.size()))
        throw std::runtime_error(
            GetResText("Не удалось записать файл \"%1\". %2").arg(fileName, file.errorString()).toStdString());
}

TfmDump::TfmDump(QWidget* owner) : TBaseForm(owner)
{
    setObjectName("fmDump");
    setWindowTitle("Дамп");
    auto* layout = new QVBoxLayout(this);
    // Column 0 holds the offset and columns 1 to 16 hold the bytes, which is why byte c goes to
    // column c + 1 in SetDump.
    Grid = new QTableWidget(0, 17, this);
    Grid->setObjectName("Grid");
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setDefaultSectionSize(18);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Fixed pitch: every byte's two digits take the same room, so all 16 columns fit.
    Grid->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Lowered so that the style's own minimum can't keep the narrow byte columns wider than their
    // two digits.
    Grid->horizontalHeader()->setMinimumSectionSize(1);
    // The first heading is empty because it stands over the offsets. The others are two-digit
    // hexadecimal numbers, so i = 10 gives "0A".
    QStringList header{QString()};
    for (int i = 0; i < 16; ++i)
        header << QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
    Grid->setHorizontalHeaderLabels(header);
    layout->addWidget(Grid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddLocalButton(this, "btnSave", "Сохранить", "", [this] { Save(); }));
    buttons->addWidget(AddLocalButton(this, "btnCompare", "Сравнить с эталоном", "", [this] { Compare(); }));
    buttons->addStretch(1);
    auto* close = new QPushButton("Закрыть", this);
    close->setObjectName("btnClose");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    resize(480, 400);
    TranslateComponent(this);
}

void TfmDump::FitColumns()
{
    // Every column as wide as its texts; the dialog widens only when 16 byte columns need more.
    Grid->resizeColumnsToContents();
    // The offset column keeps at least 60 pixels, even when the grid is empty or the offsets are
    // short.
    Grid->setColumnWidth(0, qMax(60, Grid->columnWidth(0)));
    const QMargins margins = layout()->contentsMargins();
    // Adds up the columns, both frame edges, room for a vertical scroll bar and the layout
    // margins, so that no horizontal scrolling is needed.
    const int needed = Grid->horizontalHeader()->length() + 2 * Grid->frameWidth() +
                       Grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Grid) + margins.left() +
                       margins.right();
    if (needed > width())
        resize(needed, height());
}

// Replaces the whole content, so it may be called again with another dump. Each row must bring 16
// cells, because the loop reads them all, including those past the last byte of a short final row.
// The columns are fitted last, as their width comes from the new texts.
void TfmDump::SetDump(const std::string& dump, const TDeviceRec& device)
{
    FDump = dump;
    FDevice = device;
    const std::vector<TDumpGridRow> rows = DumpGridRows(FDump);
    Grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        Grid->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(rows[r].Offset)));
        for (int c = 0; c < 16; ++c)
            Grid->setItem(r, c + 1, new QTableWidgetItem(QString::fromStdString(rows[r].Cells[c])));
    }
    FitColumns();
}

void TfmDump::Save()
{
    // An empty name means that the user cancelled, and nothing is written.
    const QString name = Ui().getSaveFileName(this, QString(), GetResText(kAllFiles));
    if (!name.isEmpty())
        SaveDumpFile(name, FDump);
}

void TfmDump::Compare()
{
    const QString name = Ui().getOpenFileName(this, GetResText("Выбрать эталонный файл"), GetResText(kAllFiles));
    if (name.isEmpty())
        return;
    // The match must be exact in length and content: a reference file with one extra byte at the
    // end already counts as different.
    const bool same = ReadFileData(name.toStdString()) == FDump;
    ShowMessage(this, same ? GetResText("Прошивка совпадает с эталонной.")
                           : GetResText("Прошивка не совпадает с эталонной."));
}

void ShowDumpDlg(QWidget* owner, const std::string& dump, const TDeviceRec& device)
{
    TfmDump dialog(owner);
    dialog.SetDump(dump, device);
    dialog.exec();
}

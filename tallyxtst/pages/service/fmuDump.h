#pragma once

#include "BaseForm.h"

#include <string>

class QTableWidget;

// The device a dump was read from: its code and the driver's description of it.
struct TDeviceRec
{
    int Code = 0;
    std::string Description;
};

// The dump viewer: the bytes as a hexadecimal grid, saved to a file or compared with a
// reference file.
class TfmDump : public TBaseForm
{
    Q_OBJECT
public:
    explicit TfmDump(QWidget* owner = nullptr);
    void SetDump(const std::string& dump, const TDeviceRec& device);
    void Save();
    void Compare();

    QTableWidget* Grid;

private:
    void FitColumns();

    std::string FDump; // raw bytes
    TDeviceRec FDevice;
};

// Shows the viewer modally with a copy of the dump.
void ShowDumpDlg(QWidget* owner, const std::string& dump, const TDeviceRec& device);
// Writes the dump's bytes to a new file (one of the same name is replaced).
void SaveDumpFile(const QString& fileName, const std::string& dump);

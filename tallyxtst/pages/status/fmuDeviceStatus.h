#pragma once

#include "untPages.h"

class QPlainTextEdit;
class QPushButton;
class TReportLines;

// "Запросы": status reports of the register, its printer and model parameters, the driver's
// error texts and version, and a few service calls.
class TfmDeviceStatus : public TPage
{
    Q_OBJECT
public:
    explicit TfmDeviceStatus(QWidget* owner = nullptr);

    QPlainTextEdit* Memo;
    QPushButton* btnEcrStatus;
    QPushButton* btnShortEcrStatus;
    QPushButton* btnDeviceMetrics;
    QPushButton* btnGetModelParams;
    QPushButton* btnErrorList;
    QPushButton* btnDriverVersion;
    QPushButton* btnResetPrinter;
    QPushButton* btnTables;
    QPushButton* btnSerial;
    QPushButton* btnBeep;

private:
    void btnEcrStatusClick();
    void btnShortEcrStatusClick();
    void btnDeviceMetricsClick();
    void btnGetModelParamsClick();
    void btnErrorListClick();
    void btnDriverVersionClick();
    void btnTablesClick();
    void btnSerialClick();
    void Show(const TReportLines& lines);
};

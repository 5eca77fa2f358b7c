#pragma once

#include "TVmTallyx.h"
#include "untPages.h"

#include <cstdint>
#include <functional>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TReportLines;

// The 4-byte guard of the OKP key-update command, from the setting "OKPKeysGuard" (hex text)
// of the program's settings key. There is no built-in value: without a valid setting the
// command is not sent (raises with a message naming the setting).
std::vector<uint8_t> ReadOKPKeysGuard();

// "Состояние ФН": status, documents, shift and resource queries of the fiscal storage, and its
// session, close-fiscal-mode and calculation-state commands.
class TfmFN : public TPage
{
    Q_OBJECT
public:
    explicit TfmFN(QWidget* owner = nullptr);

    QPlainTextEdit* Memo;
    QLineEdit* edtRequestType;
    QLineEdit* edtDocumentNumber;
    QPushButton* btnFNGetStatus;
    QPushButton* btnFNGetSerial;
    QPushButton* btnFNGetExpirationTime;
    QPushButton* btnFNGetVersion;
    QPushButton* btnFNReadFiscalBarcode;
    QPushButton* btnFNResetState;
    QPushButton* btnFNUpdateOKPKeys;
    QPushButton* btnFNCancelDocument;
    QPushButton* btnFNFindDocument;
    QPushButton* btnFNOpenSession;
    QPushButton* btnFNBeginOpenSessioin;
    QPushButton* btnFNBeginCloseSession;
    QPushButton* btnFNCloseSession;
    QPushButton* btnFNGetCurrentSessionParams;
    QPushButton* btnFNCloseFiscalMode;
    QPushButton* btnFNBeginCloseFiscalMode;
    QPushButton* btnBeginCalculationStateReport;
    QPushButton* btnBuildCalculationStateReport;
    QPushButton* btnSaveAs;
    QPushButton* btnFNCountersSync;
    QPushButton* btnFNGetFreeMemoryResource;
    QPushButton* btnFNGetImplementation;
    QPushButton* btnFNGetDocumentSize;
    QPushButton* btnFNGetOSUSupportStatus;

private:
    // Runs a checked method with the memo cleared first, then writes the report.
    QPushButton* AddReportButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint,
                                 int (TVmTallyx::*method)(), std::function<void(TReportLines&)> report = {});
    // Runs an unchecked query and writes the report only when it succeeded.
    QPushButton* AddQueryButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint,
                                int (TVmTallyx::*method)(), std::function<void(TReportLines&)> report);
    void btnFNReadFiscalBarcodeClick();
    void btnFNResetStateClick();
    void btnFNUpdateOKPKeysClick();
    void btnFNFindDocumentClick();
    void btnFNOpenSessionClick();
    void btnFNCloseFiscalModeClick();
    void btnSaveAsClick();
};

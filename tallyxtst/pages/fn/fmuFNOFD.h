#pragma once

#include "ServiceState.h"
#include "TVmTallyx.h"
#include "untPages.h"

#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TReportLines;

// "ОФД": the fiscal storage's exchange with the OFD and with the marking server, OFD tickets,
// operator confirmations, and in the extended view the exchange log, the network settings and
// the state of the maker's service on this computer.
class TfmFNOFD : public TPage
{
    Q_OBJECT
public:
    explicit TfmFNOFD(QWidget* owner = nullptr);

    QLineEdit* edtDocumentNumber;
    QPlainTextEdit* Memo;
    QPushButton* btnFNGetInfoExchangeStatus;
    QPushButton* btnFNGetUnconfirmedDocCount;
    QPushButton* btnFNGetOFDTicketByDocNumber;
    QPushButton* btnSaveAs;
    QPushButton* btnFNPrintOperatorConfirm;
    QPushButton* btnFNGetKMServerExchangeStatus;
    QPushButton* btnFNGetInfoExchangeStatusEx;
    QPushButton* btnPrint;

    // Where the service's state comes from (tests replace it).
    std::function<TServiceState()> ServiceState;

private:
    QPushButton* AddReportButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint,
                                 int (TVmTallyx::*method)(), std::function<void(TReportLines&)> report,
                                 bool setsDocumentNumber = false);
    void btnFNPrintOperatorConfirmClick();
    void btnFNGetInfoExchangeStatusExClick();
    void btnPrintClick();
    void btnSaveAsClick();
    int DocumentNumberValue() const;
};

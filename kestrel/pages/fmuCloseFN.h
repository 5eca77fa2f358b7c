#pragma once

#include "BrisaFile.h"
#include "ParamPage.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The result of the archive close; in retail-chain mode the close report can be saved.
class TfmCloseFN : public TParamPage
{
    Q_OBJECT
public:
    explicit TfmCloseFN(QWidget* parent = nullptr);
    void FormShow() override;
    void Next() override;

    // Closes the FN archive (FNCloseFiscalMode); the page then shows the outcome. Called once
    // per confirmed close by the page before; showing this page never closes.
    void CloseArchive();
    // A new job starts: the next confirmed close runs again.
    void ResetJob();
    // The retail-chain read-back of the closed archive; raises on a failure.
    void ReadBack();
    void btnRetryClick();
    void btnSaveBrisaClick();

    bool Closed() const { return FClosed; }
    bool ReadBackDone() const { return FReadBackDone; }
    const TBrisaCloseFNRec& BrisaParams() const { return FBrisaParams; }

    QLabel* lblStatus = nullptr;
    QLabel* lblReadBack = nullptr;
    QPushButton* btnRetry = nullptr;
    QLabel* lblBrisaFactoryCode = nullptr;
    QLineEdit* edtBrisaFactoryCode = nullptr;
    QPushButton* btnSaveBrisa = nullptr;

private:
    void ShowState();
    void ShowBrisaControls(bool value);

    bool FCloseRun = false;
    bool FClosed = false;
    bool FReadBackDone = false;
    int FResultCode = 0;
    QString FResultText;
    TBrisaCloseFNRec FBrisaParams;
};

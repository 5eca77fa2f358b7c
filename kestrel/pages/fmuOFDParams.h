#pragma once

#include "OFDTemplate.h"
#include "ParamPage.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The OFD's and the marking-code server's data, from the register, a template or typed.
class TfmOFDParams : public TParamPage
{
    Q_OBJECT
public:
    explicit TfmOFDParams(QWidget* parent = nullptr);
    void FormShow() override;
    void Next() override;

    void ReadFromKKT();
    void SaveToKKT();
    void SaveDefParams();
    void RestoreDefParams();
    void LoadTemplate(const QString& fileName);
    void SaveTemplate(const QString& fileName);
    void CheckParams();
    void CheckOFDINN();
    void btnOpenFileClick();
    void btnSaveFileClick();
    void cbTemplateChange();

    // The marking-code fields apply: FFD 1.2 chosen, or in the OFD set-up job a register on 1.2.
    bool KMEnabled() const { return FKMEnabled; }
    const QStringList& FileList() const { return FFileList; }

    QLineEdit* edtOFDServer = nullptr;
    QLineEdit* edtOFDPort = nullptr;
    QLineEdit* edtOFDName = nullptr;
    QLineEdit* edtOFDUrl = nullptr;
    QLineEdit* edtINNOFD = nullptr;
    QLineEdit* edtTaxOfficeURL = nullptr;
    QLabel* lblServerKM = nullptr;
    QLineEdit* edtServerKM = nullptr;
    QLabel* lblPortKM = nullptr;
    QLineEdit* edtPortKM = nullptr;
    QLineEdit* edtSenderEmail = nullptr;
    QComboBox* cbTemplate = nullptr;
    QPushButton* btnOpenFile = nullptr;
    QPushButton* btnSaveFile = nullptr;

private:
    TOFDTemplate EditValues() const;
    void SetEditValues(const TOFDTemplate& values);
    // A port edit as a number of 0..65535 (empty: 0); raises naming the field otherwise.
    int PortOf(const QLineEdit* edit, const QString& fieldName) const;
    void WriteOFDLink();

    TOFDTemplate FDefParams;
    QStringList FFileList;
    bool FKMEnabled = false;
    bool FChangeAttached = true;
};

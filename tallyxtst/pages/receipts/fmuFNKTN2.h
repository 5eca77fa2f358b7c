#pragma once

#include "untPages.h"

#include <QPlainTextEdit>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TReportLines;

// The marking-code memo: the group separator 0x1D is shown and typed as "<0x1D>", also when
// pasted (the clipboard then keeps that form).
class TBarcodeMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
};

// "КТ 2": marking codes of format version 1.2: recognition, checks in the FN and on the
// marking server, accept or decline, marking and notification status, notification blocks.
class TfmFNKTN2 : public TPage
{
    Q_OBJECT
public:
    explicit TfmFNKTN2(QWidget* owner = nullptr);
    void UpdatePage() override;

    TBarcodeMemo* memBarcode;
    QRadioButton* rbASCII;
    QRadioButton* rbHEX;
    QPlainTextEdit* memResult;
    QComboBox* cbItemStatus;
    QComboBox* cbMeasureUnit;
    QLineEdit* edtQuantity;
    QLineEdit* edtNumerator;
    QLineEdit* edtDenominator;
    QCheckBox* chkDivisionalQuantity;
    QCheckBox* chkOSUSign;
    QCheckBox* chkSeparateKT;
    QLineEdit* edtNotificationNumber;
    QLineEdit* edtCheckSum;
    QPushButton* btnFNSendItemBarcode;
    QPushButton* btnFNCheckItemBarcode;
    QPushButton* btnFNAcceptMakringCode;
    QPushButton* btnFNDeclineMarkingCode;
    QPushButton* btnFNGetKMServerExchangeStatus;
    QPushButton* btnFNGetMarkingCodeWorkStatus;
    QPushButton* btnFNMarkingClearBuffer;
    QPushButton* btnFNBeginReadNotifications;
    QPushButton* btnFNReadNotificationBlock;
    QPushButton* btnReadNotification;
    QPushButton* btnFNConfirmNotificationRead;

private:
    void BuildCode(QWidget* parent);
    void BuildParams(QWidget* parent);
    void BuildButtons(QWidget* parent);
    void UpdateForm();
    void SetBarcode();
    void AddLines(const QStringList& lines);
    void AddResultLines(const QString& reasonLabel);
    void btnFNSendItemBarcodeClick();
    void btnFNCheckItemBarcodeClick();
    void btnReadNotificationClick();
    std::string MeasuredGoodsTLV();
};

// Texts of the driver's marking answers.
QString CheckItemLocalResultToStr(int value);
QString KMServerCheckingStatusToStr(int value);
QString MarkingTypeToStr(int markingType, int markingTypeEx);

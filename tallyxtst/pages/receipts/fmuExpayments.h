#pragma once

#include "BaseForm.h"

#include <QString>

#include <cstdint>

class QLineEdit;
class QPushButton;

// "Доп. типы оплаты": the payment sums 3 to 13 that the receipt-closing operations send. The
// sums in force are those last accepted with OK; a closed-without-OK dialog keeps them, and
// only accepted texts are stored with the settings, so a bad text never reaches the next start.
class TfmExPayments : public TBaseForm
{
    Q_OBJECT
public:
    explicit TfmExPayments(QWidget* parent = nullptr);
    ~TfmExPayments() override;

    // Summ[3] ... Summ[13] := the edits' amounts; raises GetSumm's error naming "Summ3" ...
    void UpdateObject();
    void accept() override;
    void reject() override;

    static constexpr int kFirst = 3;
    static constexpr int kLast = 13;
    int64_t Summ[kLast + 1] = {};
    QLineEdit* edtSumm[kLast + 1] = {};
    QPushButton* btnOk;

private:
    void RememberAccepted();
    QString FAccepted[kLast + 1];
};

// The program's one dialog, made at start-up by main() (nullptr until then).
extern TfmExPayments* fmExPayments;

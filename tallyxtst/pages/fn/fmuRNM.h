#pragma once

#include "untPages.h"

class QLineEdit;
class QPushButton;

// "РНМ": the registration number from the order number, the INN and the factory number,
// computed here without the register; the factory number can be read from the register.
class TfmRNM : public TPage
{
    Q_OBJECT
public:
    explicit TfmRNM(QWidget* owner = nullptr);

    QLineEdit* edtNumber;
    QLineEdit* edtINN;
    QLineEdit* edtSerial;
    QLineEdit* edtRNM;
    QPushButton* btnOpenDrawer; // "Сгенерировать РНМ"
    QPushButton* btnGetSerial;
};

// The RNM the page shows: every part zero-padded, and cut when longer than its width.
std::string GenerateRNM(const std::string& number, const std::string& inn, const std::string& serial);

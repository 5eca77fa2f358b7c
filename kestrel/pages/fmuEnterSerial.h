#pragma once

#include "ParamPage.h"

#include <string>

class QLabel;
class QLineEdit;

// The register's factory number: shown when the register has one, else typed and written once.
class TfmEnterSerial : public TParamPage
{
    Q_OBJECT
public:
    explicit TfmEnterSerial(QWidget* parent = nullptr);
    void FormShow() override;
    void Next() override;

    // Whether the register has a factory number (not all zeros), and that number.
    bool IsSerialEntered(std::string& number);
    void WriteSerial();

    QLineEdit* edtSerial = nullptr;
    QLabel* lblSerialEntered = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FSerialEntered = false;
};

// Whether the serial edit lets a typed character through.
bool SerialKeyAllowed(char32_t ch);

#pragma once

#include "untDriver.h"
#include "untPages.h"

#include <functional>

class QComboBox;
class QLineEdit;
class QSpinBox;

// "ЛУ": the driver's logical devices: add, delete, count, enumerate, parameters, the active one.
class TfmLogicDevice : public TPage
{
    Q_OBJECT
public:
    explicit TfmLogicDevice(QWidget* owner = nullptr);
    void Initialize() override;

    QLineEdit* edtLDName;
    QComboBox* cbComNumber;
    QComboBox* cbBaudRate;
    QLineEdit* edtLDCount;
    QLineEdit* edtComputerName;
    QSpinBox* seLDIndex;
    QSpinBox* seLDNumber;
    QSpinBox* seTimeout;

private:
    QWidget* CreateParams();
    void CreateButtons(QWidget* column);
    // Runs a driver method between the writes it needs and the read-back of the values.
    void AddLDButton(QWidget* column, const QString& name, const QString& caption, const QString& hint,
                     std::function<void(TDriver&)> before, int (TDriver::*method)(), bool readBack = true);
    void SetLDParams(TDriver& driver);
    void GetLDParams(TDriver& driver);
    void btnBrowseClick();
};

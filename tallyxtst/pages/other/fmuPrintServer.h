#pragma once

#include "untPages.h"

class QComboBox;
class QLineEdit;

// "Сервер печати": the connection through the device-sharing server, port locks, and creating
// and freeing the driver object.
class TfmPrintServer : public TPage
{
    Q_OBJECT
public:
    explicit TfmPrintServer(QWidget* owner = nullptr);
    void Initialize() override;

    QLineEdit* edtComputerName;
    QComboBox* cbCOMNumber;

protected:
    void ReadDriverValues() override;

private:
    QWidget* CreateParams();
    void CreateButtons(QWidget* column);
    void btnBrowseClick();
    void btnFreeDriverClick();
};

#pragma once

#include "untPages.h"

class QLineEdit;

// "Токен ЛК": the personal-account token from the driver.
class TfmQuill : public TPage
{
    Q_OBJECT
public:
    explicit TfmQuill(QWidget* owner = nullptr);

    QLineEdit* edtToken;
};

#pragma once

#include "untPages.h"

class QLineEdit;

// "Загрузчик": the register's loader version.
class TfmLoader : public TPage
{
    Q_OBJECT
public:
    explicit TfmLoader(QWidget* owner = nullptr);

    QLineEdit* edtLoaderVersion;
};

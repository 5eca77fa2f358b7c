#pragma once

#include "untPages.h"

class QPushButton;
class QSpinBox;

// "Денежный ящик": opens a cash drawer.
class TfmCashDrawer : public TPage
{
    Q_OBJECT
public:
    explicit TfmCashDrawer(QWidget* owner = nullptr);

    QSpinBox* seDrawer;
    QPushButton* btnOpenDrawer;
};

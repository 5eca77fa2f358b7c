/*
 * Shows a fixed closing text and, on Next, sends the wizard back to TfmConnectDevice, so another
 * pass begins with that page's driver check.
 */
#include "fmuFinalMessage.h"

#include "untController.h"

#include <QLabel>
#include <QVBoxLayout>

TfmFinalMessage::TfmFinalMessage(QWidget* parent) : TParamPage(parent)
{
    setObjectName("fmFinalMessage");
    setWindowTitle("Завершение");
    lblInfo = new QLabel("Все шаги выполнены. \nНажмите \"Далее\" для возврата в начало", this);
    lblInfo->setObjectName("lblInfo");
    SetPageFont(lblInfo);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(lblInfo);
    layout->addStretch();
}

void TfmFinalMessage::Next() { GetController().NextPageClass = "TfmConnectDevice"; }

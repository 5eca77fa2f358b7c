/*
 * Collects the INN and RNM and puts them into the shared RegParams. FormShow decides whether they
 * may be edited and, for a repeated registration, fills them from the register's table. Next
 * checks the INN by itself, then the RNM against the INN and the serial number read from the
 * register. A bad INN stops the operator, while a bad RNM can be confirmed. The event filter holds
 * typing in both edits to digits.
 */
#include "fmuINN.h"

#include "Abort.h"
#include "RNMUtil.h"
#include "UiServices.h"
#include "untController.h"
#include "untDriver.h"
#include "untRegChecks.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TfmINN::TfmINN(QWidget* parent) : TParamPage(parent)
{
    setObjectName("fmINN");
    setWindowTitle("Введите ИНН и РНМ ККТ");
    edtINN = new QLineEdit(this);
    edtINN->setObjectName("edtINN");
    edtRNM = new QLineEdit(this);
    edtRNM->setObjectName("edtRNM");
    edtRNM->setMaxLength(20);
    for (QLineEdit* edit : {edtINN, edtRNM}) {
        QFont font("Arial");
        font.setPixelSize(16);
        font.setBold(true);
        edit->setFont(font);
        edit->setFixedWidth(260);
        edit->installEventFilter(this);
    }
    lblInfo = new QLabel("Внимание! Менять ИНН и РНМ при перерегистрации без замены ФН нельзя!", this);
    lblInfo->setObjectName("lblInfo");
    lblInfo->setStyleSheet("color: red;");
    auto* form = new QFormLayout;
    form->addRow("ИНН:", edtINN);
    form->addRow("РНМ:", edtRNM);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addLayout(form);
    layout->addWidget(lblInfo);
    layout->addStretch();
}

void TfmINN::FormShow()
{
    const TController& controller = GetController();
    const TRegParams& params = controller.RegParams;
    // A repeated registration that keeps the same FN locks both edits and shows the red note; a
    // first registration or a new FN opens them.
    const bool editable = params.FirstTime || params.NewFN;
    lblInfo->setVisible(!editable);
    edtINN->setEnabled(editable);
    edtRNM->setEnabled(editable);
    edtINN->clear();
    edtRNM->clear();
    // Comes before the text is set, since QLineEdit cuts text to its limit: 10 digits when Yur is
    // set, 12 otherwise.
    edtINN->setMaxLength(controller.Yur ? 10 : 12);
    // With a new FN the current values are filled in as well, but can be changed.
    if (!params.FirstTime) {
        edtINN->setText(QString::fromStdString(TrimText(ReadTableStr(18, 1, 2))));
        edtRNM->setText(QString::fromStdString(TrimText(ReadTableStr(18, 1, 3))));
    }
    if (editable) {
        edtINN->setFocus();
        edtINN->setCursorPosition(0);
    }
}

void TfmINN::Next()
{
    const std::string inn = edtINN->text().toStdString();
    const std::string rnm = edtRNM->text().toStdString();
    // Runs for locked edits too, so values taken from the register pass the same checks as typed
    // ones.
    if (!CheckINN(inn))
        throw EInputError("Введен некорректный ИНН!");
    if (rnm.empty())
        throw EInputError("Введите РНМ!");
    std::string serial;
    {
        // The block ends the guard before the question below, so it is not held while the operator
        // decides.
        TDisconnectGuard disconnect;
        TVmTallyx& driver = Driver();
        CheckResult(driver.ReadSerialNumber());
        serial = driver.SerialNumber();
    }
    if (!CheckRNM(TrimText(rnm), TrimText(inn), TrimText(serial)) &&
        !Ui().ask(this, "Внимание!", "Введен некорректный РНМ для данной ККТ\r\nВсе равно продолжить?",
                  BoxKinds::WarningOkCancel))
        throw EAbort();
    TController& controller = GetController();
    controller.RegParams.INN = inn;
    controller.RegParams.RNM = rnm;
    controller.NextPageClass = "TfmWorkMode";
}

bool TfmINN::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == edtINN || watched == edtRNM) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (!text.isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const QChar ch = text.at(0);
            // Control characters below 32, such as backspace, go through, and so do Ctrl and Alt
            // combinations, which keeps editing and shortcuts working.
            if (ch.unicode() >= 32 && !(ch >= '0' && ch <= '9'))
                return true;
        }
    }
    return TParamPage::eventFilter(watched, event);
}

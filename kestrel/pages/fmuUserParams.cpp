/*
 * Edits the organisation, operator and settlement details kept in the registration parameters.
 * FormShow prefers values already entered for this job and, for four of the fields, falls back to
 * table 18 of the device. Next gathers all six fields into one input record, passes it to
 * CheckUserParams and only then stores it. Small helpers build the fields and convert between
 * std::string and Qt text.
 */
#include "fmuUserParams.h"

#include "UiServices.h"
#include "untController.h"
#include "untDriver.h"
#include "untRegChecks.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Adds a labelled field to the form and returns it, owned by parent. A maxLength of 0 keeps Qt's
// default limit.
QLineEdit* AddEdit(QWidget* parent, QFormLayout* form, const char* name, const char* label, int maxLength = 0)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    form->addRow(label, edit);
    return edit;
}

// The two overloads are told apart by argument: a string goes towards a field, a field comes back
// as a string, both through UTF-8.
QString Text(const std::string& value) { return QString::fromStdString(value); }
std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

} // namespace

TfmUserParams::TfmUserParams(QWidget* parent) : TParamPage(parent)
{
    setObjectName("fmUserParams");
    setWindowTitle("Настройки места установки ККТ");
    auto* form = new QFormLayout;
    edtUser = AddEdit(this, form, "edtUser", "Наименование организации:");
    edtOperator = AddEdit(this, form, "edtOperator", "Имя оператора:");
    edtAddress = AddEdit(this, form, "edtAddress", "Адрес расчетов:");
    // The limit counts characters, not bytes: 256 Cyrillic letters take 512 bytes once converted
    // to UTF-8.
    edtPaymentPlace = AddEdit(this, form, "edtPaymentPlace", "Место расчетов:", 256);
    edtSenderEmail = AddEdit(this, form, "edtSenderEmail", "E-mail отправителя:", 64);
    edtCashierINN = AddEdit(this, form, "edtCashierINN", "ИНН кассира*:", 64);
    lblCashierINNNote = new QLabel("* Если нет необходимости передавать ИНН кассира, поле можно оставить пустым", this);
    lblCashierINNNote->setObjectName("lblCashierINNNote");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->addLayout(form);
    layout->addWidget(lblCashierINNNote);
    layout->addStretch();
}

void TfmUserParams::FormShow()
{
    // Held for the whole method, since up to four table reads follow.
    TDisconnectGuard disconnect;
    const TRegParams& params = GetController().RegParams;
    // An empty stored value counts as not entered, so a field that was left blank is read from the
    // device again at the next showing.
    edtUser->setText(Text(params.User.empty() ? ReadTableStr(18, 1, 7) : params.User));
    edtOperator->setText(Text(params.Cashier.empty() ? ReadTableStr(18, 1, 8) : params.Cashier));
    edtAddress->setText(Text(params.Address.empty() ? ReadTableStr(18, 1, 9) : params.Address));
    edtPaymentPlace->setText(Text(params.PayPlace.empty() ? ReadTableStrDef(18, 1, 14) : params.PayPlace));
    // The e-mail has no fallback to the device; it is empty until the operator enters one.
    edtSenderEmail->setText(Text(params.SenderEmail));
}

void TfmUserParams::Next()
{
    TController& controller = GetController();
    TRegParams& params = controller.RegParams;
    // The values are matched to the record's members by position. All are strings, so a swapped
    // pair would still compile.
    const TUserParamsInput input{Text(edtUser),         Text(edtOperator),    Text(edtAddress),
                                 Text(edtPaymentPlace), Text(edtSenderEmail), Text(edtCashierINN)};
    // The question is passed as a callback, so the check can ask about a missing place without
    // knowing this page. It stands before the assignments: if it throws, the parameters keep their
    // old values.
    CheckUserParams(input, params.FFD, [this] {
        return Ui().ask(this, "Внимание", "Не введено место расчета\r\nПродолжить?\r\n",
                        BoxKinds::WarningOkCancelAccept);
    });
    TDisconnectGuard disconnect;
    params.User = input.User;
    params.Cashier = input.Operator;
    params.Address = input.Address;
    params.PayPlace = input.PayPlace;
    params.SenderEmail = input.SenderEmail;
    params.CashierINN = input.CashierINN;
    controller.NextPageClass = "TfmINN";
}

/*
 * Reads the register's factory number when the page opens and, if there is none, lets the operator
 * enter one that Next writes. FormShow stores its finding in FSerialEntered, which decides whether
 * the edit is open and whether Next calls WriteSerial. WriteSerial trusts the register over that
 * flag and reads the number again before asking and writing. The event filter restricts typed keys
 * and runs ExtractSerial on Enter.
 */
#include "fmuEnterSerial.h"

#include "Abort.h"
#include "UiServices.h"
#include "untController.h"
#include "untDriver.h"
#include "untRegChecks.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

bool SerialKeyAllowed(char32_t ch)
{
    // More than digits gets through, since Enter passes the whole text to ExtractSerial and
    // WriteSerial checks it again. A full stop (46) is refused, while '-' and ';' are accepted.
    return ch == U'\b' || ch == U'-' || ch == U';' || (ch >= U'0' && ch <= U'9') || (ch >= U'A' && ch <= U'Z') ||
           (ch >= U'a' && ch <= U'z') ||
           (ch >= 123 && ch <= 255)
           // the letters that an 8-bit Cyrillic code page holds from 192 to 255
           || (ch >= 0x0401 && ch <= 0x045F);
}

TfmEnterSerial::TfmEnterSerial(QWidget* parent) : TParamPage(parent)
{
    setObjectName("fmEnterSerial");
    setWindowTitle("Введите заводской номер");
    edtSerial = new QLineEdit(this);
    edtSerial->setObjectName("edtSerial");
    edtSerial->setMaxLength(20);
    QFont font("Arial");
    font.setPixelSize(16);
    font.setBold(true);
    edtSerial->setFont(font);
    edtSerial->setFixedWidth(320);
    edtSerial->installEventFilter(this);
    lblSerialEntered = new QLabel("Заводской номер уже введен. Нажмите \"Далее\"", this);
    lblSerialEntered->setObjectName("lblSerialEntered");
    lblSerialEntered->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(edtSerial);
    layout->addWidget(lblSerialEntered);
    layout->addStretch();
}

bool TfmEnterSerial::IsSerialEntered(std::string& number)
{
    TDisconnectGuard disconnect;
    TVmTallyx& driver = Driver();
    CheckResult(driver.ReadSerialNumber());
    number = driver.SerialNumber();
    // The number is filled in either way, so on false the caller holds the zeros that the register
    // returned.
    return !IsAllZeros(number);
}

void TfmEnterSerial::FormShow()
{
    std::string number;
    FSerialEntered = IsSerialEntered(number);
    lblSerialEntered->setVisible(FSerialEntered);
    edtSerial->setEnabled(!FSerialEntered);
    // Without a stored number the edit keeps its text, so an entry survives leaving the page and
    // coming back.
    if (FSerialEntered)
        edtSerial->setText(QString::fromStdString(number));
}

void TfmEnterSerial::WriteSerial()
{
    const std::string text = edtSerial->text().toStdString();
    // An empty edit is no error: nothing is written and Next still moves on.
    if (text.empty())
        return;
    // The number is written once and for good: only digits, and only after a confirmation.
    const std::string number = SerialNumberToWrite(text);
    TDisconnectGuard disconnect;
    TVmTallyx& driver = Driver();
    // FSerialEntered dates from the last FormShow, so the register is asked again right before the
    // one-time write.
    CheckResult(driver.ReadSerialNumber());
    const std::string current = driver.SerialNumber();
    if (!IsAllZeros(current)) {
        Ui().showMessage(this, "Внимание", QString::fromStdString("Заводской номер уже введен!\r\n" + current),
                         TBoxIcon::Error);
        // A plain return, not an exception: the number is there, so Next can continue to the
        // following page.
        return;
    }
    if (!Ui().ask(this, "Внимание",
                  QString::fromStdString("Записать заводской номер " + number +
                                         "?\r\nИзменить его после записи будет нельзя."),
                  BoxKinds::WarningOkCancel))
        throw EAbort();
    // The property carries the argument of the call below; until now it held the number just read.
    driver.setSerialNumber(number);
    CheckResult(driver.SetSerialNumber());
    Ui().showInfo(this, "", "Заводской номер успешно введен!\r\nПерезагрузите устройство");
}

void TfmEnterSerial::Next()
{
    if (!FSerialEntered)
        WriteSerial();
    TController& controller = GetController();
    controller.NextPageClass = controller.BrisaMode ? "TfmKKTParamsBrisa" : "TfmSelectClientType";
}

bool TfmEnterSerial::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtSerial && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            edtSerial->setText(QString::fromStdString(ExtractSerial(edtSerial->text().toStdString())));
            edtSerial->setCursorPosition(edtSerial->text().size());
            // Enter is used up here, so it does not travel on to the page's parents.
            return true;
        }
        const QString text = key->text();
        if (!text.isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Taking the first code point rather than the first QChar keeps a surrogate pair
            // whole. Control characters below 32 other than backspace skip the test and reach the
            // edit.
            const char32_t ch = text.toUcs4().value(0);
            if (ch >= 32 || ch == U'\b')
                if (!SerialKeyAllowed(ch))
                    return true;
        }
    }
    return TParamPage::eventFilter(watched, event);
}

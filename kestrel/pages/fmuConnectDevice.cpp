/*
 * Gates the wizard on the installed driver. DriverWarning tries to create the driver, compares its
 * version with the minimum and hands back a text, empty when all is well. FormShow turns that text
 * into a red label and a disabled Next button, and Next runs the same check again and throws the
 * text. The result is not kept between the two calls, so a change in the driver is noticed at
 * once.
 */
#include "fmuConnectDevice.h"

#include "slip.h"
#include "untController.h"
#include "untDriver.h"
#include "untRegChecks.h"

#include <QLabel>
#include <QVBoxLayout>

QString MinDriverVersionStr()
{
    return QString("%1.%2.%3.%4")
        .arg(kMinDriverVersion[0])
        .arg(kMinDriverVersion[1])
        .arg(kMinDriverVersion[2])
        .arg(kMinDriverVersion[3]);
}

TfmConnectDevice::TfmConnectDevice(QWidget* parent) : TParamPage(parent)
{
    setObjectName("fmConnectDevice");
    setWindowTitle("Подключите устройство");
    lbl1 = new QLabel("1. Подключите устройство к  ПК\n"
                      "2. Включите устройство, дождитесь звукового сигнала\n"
                      "3. Нажмите \"Далее\"",
                      this);
    lbl1->setObjectName("lbl1");
    SetPageFont(lbl1);
    lblInfo = new QLabel(this);
    lblInfo->setObjectName("lblInfo");
    lblInfo->setWordWrap(true);
    lblInfo->setStyleSheet("color: red;");
    lblInfo->setVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(lbl1);
    layout->addSpacing(20);
    layout->addWidget(lblInfo);
    layout->addStretch();
}

QString TfmConnectDevice::DriverWarning()
{
    try {
        // An exception here counts as "driver not installed", whatever it says; its own text is
        // dropped in favour of the install advice.
        CreateDriver();
    } catch (const std::exception&) {
        return "Внимание! Не установлен драйвер ФР\r\nДля корректной работы установите драйвер версии не ниже " +
               MinDriverVersionStr() + " и перезапустите приложение";
    }
    TVmTallyx& driver = Driver();
    const int compared = CompareVersion(
        static_cast<uint32_t>(driver.DriverMajorVersion()), static_cast<uint32_t>(driver.DriverMinorVersion()),
        static_cast<uint32_t>(driver.DriverRelease()), static_cast<uint32_t>(driver.DriverBuild()),
        kMinDriverVersion[0], kMinDriverVersion[1], kMinDriverVersion[2], kMinDriverVersion[3]);
    if (compared < 0)
        return "Внимание! Установленная версия драйвера ФР меньше минимальной\r\nДля корректной работы необходима "
               "версия не ниже " +
               MinDriverVersionStr();
    return {};
}

void TfmConnectDevice::FormShow()
{
    TController& controller = GetController();
    lblInfo->setVisible(false);
    const QString warning = DriverWarning();
    if (!warning.isEmpty()) {
        lblInfo->setText(warning);
        lblInfo->setVisible(true);
        controller.EnableNext(false);
        // Settings are switched off when no driver object exists. With a driver that is too old
        // they stay as they were.
        if (!DriverExists())
            controller.EnableSettings(false);
        return;
    }
    // An earlier showing may have disabled both buttons, so they are enabled again explicitly.
    controller.EnableNext(true);
    controller.EnableSettings(true);
}

void TfmConnectDevice::Next()
{
    // The gate holds however the page was reached.
    const QString warning = DriverWarning();
    if (!warning.isEmpty())
        throw EInputError(warning.toStdString());
    GetController().NextPageClass = "TfmSelectPortType";
}

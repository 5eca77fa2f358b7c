/*
 * Holds the table of wizard pages and builds a page from one of its entries. An entry gives a
 * class name, a caption, a factory that may be empty and, for some, a base class name.
 * CreatePageOf calls the factory when there is one and otherwise makes a placeholder from the
 * entry's texts.
 */
#include "PageList.h"

#include "fmuEnterSerial.h"
#include "fmuFFD.h"
#include "fmuFinalMessage.h"
#include "fmuFiscalizationBefore.h"
#include "fmuFiscalizationInfo.h"
#include "fmuINN.h"
#include "fmuSelectClientType.h"
#include "fmuUserParams.h"

const std::vector<TWizardPageEntry>& WizardPages()
{
    // Built at the first call and kept until the program ends, so references to entries stay
    // valid. Neither the class name nor the caption is a unique key: TFmCheckStatusBeforeCloseFN
    // is listed twice, and TfmBeforeCloseFN and TfmCloseFN share a caption. To give a page with {}
    // its real form, include the form's header and put MakePage with its class there.
    static const std::vector<TWizardPageEntry> pages = {
        {"TfmConnectDevice", "Подключите устройство", {}},
        {"TfmSearchDevice", "Поиск устройств", {}},
        {"TfmSelectWorkType", "Выберите тип работы", {}},
        {"TfmSelectClientType", "Выберите тип работы", MakePage<TfmSelectClientType>},
        {"TfmEnterSerial", "Введите заводской номер", MakePage<TfmEnterSerial>},
        {"TfmOFDParams", "Настройки ОФД", {}},
        {"TfmUserParams", "Настройки места установки ККТ", MakePage<TfmUserParams>},
        {"TfmWorkMode", "Тип налогообложения и режим работы ККТ", {}},
        {"TfmINN", "Введите ИНН и РНМ ККТ", MakePage<TfmINN>},
        {"TfmFiscalizationBefore", "Регистрация ККТ", MakePage<TfmFiscalizationBefore>},
        {"TfmFiscalizationInfo", "Печать чека о фискализации", MakePage<TfmFiscalizationInfo>},
        {"TfmSelectNetType", "Выберите тип подключения к ОФД", {}},
        {"TfmEthernetParams", "Параметры Ethernet", {}},
        {"TfmRNDISParams", "Настройки подключения RNDIS", {}},
        {"TfmWiFiParams", "Настройки подключения WiFi", {}},
        {"TfmCheckRNDIS", "Проверка связи по RNDIS", {}},
        {"TfmOFDExchangeState", "Проверка отправки данных в ОФД", {}},
        {"TfmFinalMessage", "Завершение", MakePage<TfmFinalMessage>},
        {"TfmSelectPortType", "Выберите тип подключения к ККТ", {}},
        {"TfmTCPParams", "Параметры подключения по TCP", {}},
        {"TfmCheckEthernet", "Проверка связи по Ethernet", {}},
        {"TfmBeforeCloseFN", "Закрытие архива ФН", {}},
        {"TfmFFD", "Версия ФФД", MakePage<TfmFFD>},
        {"TfmCloseFN", "Закрытие архива ФН", {}},
        {"TfmKKTParamsBrisa", "Сохранить параметры ФР (Brisa)", {}},
        {"TfmOpenRegParamsBrisa", "Открыть файл с парметрами (Brisa)", {}},
        {"TFmCheckStatusBeforeCloseFN", "Проверка состояния", {}, "TfmCheckStatus"},
        {"TfmRegParamsBrisa", "Параметры регистрации (Brisa)", {}},
        {"TfmCalculationStateReport", "Отчет о текущем состоянии расчетов", {}},
        {"TFmCheckStatusBeforeCloseFN", "Проверка состояния", {}, "TfmCheckStatus"},
        {"TFmCheckStatusBeforeRegistration", "Проверка состояния", {}, "TfmCheckStatus"},
        {"TFmCheckStatusBeforeReRegistration", "Проверка состояния", {}, "TfmCheckStatus"},
    };
    return pages;
}

TParamPage* CreatePageOf(const TWizardPageEntry& entry, QWidget* parent)
{
    TParamPage* page = nullptr;
    // An empty factory tests false, so TfmConnectDevice becomes a placeholder while TfmINN gets
    // its own form. Entries without a base class name pass an empty text instead of a null
    // pointer.
    if (entry.factory)
        page = entry.factory(parent);
    else
        page = new TPlaceholderPage(parent, entry.className, QString::fromUtf8(entry.caption),
                                    entry.baseClassName ? entry.baseClassName : "");
    // A title the page has set itself wins; the table's caption only fills an empty one.
    if (page->windowTitle().isEmpty())
        page->setWindowTitle(QString::fromUtf8(entry.caption));
    return page;
}

/*
 * Holds the wizard's page table and turns a row of it into a live page. WizardPages builds the
 * table once and hands out a reference to it; CreatePageOf calls the row's factory, an instance of
 * the MakePage template, or falls back to a placeholder built from the row's texts. Creating a
 * page does not enter it in a TParamPages list, so the caller has to do that, and in table order
 * if the order is to hold.
 */
#include "PageList.h"

#include "fmuBeforeCloseFN.h"
#include "fmuBrisaPages.h"
#include "fmuCalculationStateReport.h"
#include "fmuCheckLink.h"
#include "fmuCheckStatus.h"
#include "fmuCloseFN.h"
#include "fmuConnectDevice.h"
#include "fmuEnterSerial.h"
#include "fmuFFD.h"
#include "fmuFinalMessage.h"
#include "fmuFiscalizationBefore.h"
#include "fmuFiscalizationInfo.h"
#include "fmuINN.h"
#include "fmuNetParams.h"
#include "fmuOFDParams.h"
#include "fmuSearchDevice.h"
#include "fmuSelectClientType.h"
#include "fmuSelectPortType.h"
#include "fmuSelectWorkType.h"
#include "fmuTCPParams.h"
#include "fmuUserParams.h"
#include "fmuWorkMode.h"

const std::vector<TWizardPageEntry>& WizardPages()
{
    // Built on the first call and kept until the program ends, so references to rows stay valid.
    // Captions repeat between rows and cannot serve as keys. TFmCheckStatusBeforeCloseFN also
    // appears twice, at indexes 26 and 29; in a list filled in this order, a lookup by that class
    // name stops at 26 and the later page is reached by index.
    static const std::vector<TWizardPageEntry> pages = {
        {"TfmConnectDevice", "Подключите устройство", MakePage<TfmConnectDevice>},
        {"TfmSearchDevice", "Поиск устройств", MakePage<TfmSearchDevice>},
        {"TfmSelectWorkType", "Выберите тип работы", MakePage<TfmSelectWorkType>},
        {"TfmSelectClientType", "Выберите тип работы", MakePage<TfmSelectClientType>},
        {"TfmEnterSerial", "Введите заводской номер", MakePage<TfmEnterSerial>},
        {"TfmOFDParams", "Настройки ОФД", MakePage<TfmOFDParams>},
        {"TfmUserParams", "Настройки места установки ККТ", MakePage<TfmUserParams>},
        {"TfmWorkMode", "Тип налогообложения и режим работы ККТ", MakePage<TfmWorkMode>},
        {"TfmINN", "Введите ИНН и РНМ ККТ", MakePage<TfmINN>},
        {"TfmFiscalizationBefore", "Регистрация ККТ", MakePage<TfmFiscalizationBefore>},
        {"TfmFiscalizationInfo", "Печать чека о фискализации", MakePage<TfmFiscalizationInfo>},
        {"TfmSelectNetType", "Выберите тип подключения к ОФД", MakePage<TfmSelectNetType>},
        {"TfmEthernetParams", "Параметры Ethernet", MakePage<TfmEthernetParams>},
        {"TfmRNDISParams", "Настройки подключения RNDIS", MakePage<TfmRNDISParams>},
        {"TfmWiFiParams", "Настройки подключения WiFi", MakePage<TfmWiFiParams>},
        {"TfmCheckRNDIS", "Проверка связи по RNDIS", MakePage<TfmCheckRNDIS>},
        {"TfmOFDExchangeState", "Проверка отправки данных в ОФД", MakePage<TfmOFDExchangeState>},
        {"TfmFinalMessage", "Завершение", MakePage<TfmFinalMessage>},
        {"TfmSelectPortType", "Выберите тип подключения к ККТ", MakePage<TfmSelectPortType>},
        {"TfmTCPParams", "Параметры подключения по TCP", MakePage<TfmTCPParams>},
        {"TfmCheckEthernet", "Проверка связи по Ethernet", MakePage<TfmCheckEthernet>},
        {"TfmBeforeCloseFN", "Закрытие архива ФН", MakePage<TfmBeforeCloseFN>},
        {"TfmFFD", "Версия ФФД", MakePage<TfmFFD>},
        {"TfmCloseFN", "Закрытие архива ФН", MakePage<TfmCloseFN>},
        {"TfmKKTParamsBrisa", "Сохранить параметры ФР (Brisa)", MakePage<TfmKKTParamsBrisa>},
        {"TfmOpenRegParamsBrisa", "Открыть файл с парметрами (Brisa)", MakePage<TfmOpenRegParamsBrisa>},
        {"TFmCheckStatusBeforeCloseFN", "Проверка состояния", MakePage<TFmCheckStatusBeforeCloseFN>, "TfmCheckStatus"},
        {"TfmRegParamsBrisa", "Параметры регистрации (Brisa)", MakePage<TfmRegParamsBrisa>},
        {"TfmCalculationStateReport", "Отчет о текущем состоянии расчетов", MakePage<TfmCalculationStateReport>},
        {"TFmCheckStatusBeforeCloseFN", "Проверка состояния", MakePage<TFmCheckStatusBeforeCloseFN>, "TfmCheckStatus"},
        {"TFmCheckStatusBeforeRegistration", "Проверка состояния", MakePage<TFmCheckStatusBeforeRegistration>,
         "TfmCheckStatus"},
        {"TFmCheckStatusBeforeReRegistration", "Проверка состояния", MakePage<TFmCheckStatusBeforeReRegistration>,
         "TfmCheckStatus"},
    };
    return pages;
}

TParamPage* CreatePageOf(const TWizardPageEntry& entry, QWidget* parent)
{
    TParamPage* page = nullptr;
    // An empty std::function tests false. Real pages report their class through Qt's meta-object,
    // so className and baseClassName matter in the placeholder branch alone. A null baseClassName
    // is replaced by an empty text because a std::string must not be built from a null pointer.
    if (entry.factory)
        page = entry.factory(parent);
    else
        page = new TPlaceholderPage(parent, entry.className, QString::fromUtf8(entry.caption),
                                    entry.baseClassName ? entry.baseClassName : "");
    // A title set by the page's own constructor wins over the table. A TfmINN that leaves it
    // empty, for instance, gets "Введите ИНН и РНМ ККТ", which Caption then returns.
    if (page->windowTitle().isEmpty())
        page->setWindowTitle(QString::fromUtf8(entry.caption));
    return page;
}

#include "PageList.h"

#include "fmu2DBarcode.h"
#include "fmuDeviceStatus.h"
#include "fmuFN.h"
#include "fmuFNAgent.h"
#include "fmuFNArchive.h"
#include "fmuFNCheckAttributes.h"
#include "fmuFNData.h"
#include "fmuFNFiscalization.h"
#include "fmuFNKTN.h"
#include "fmuFNKTN2.h"
#include "fmuFNOperation.h"
#include "fmuFNOperation2.h"
#include "fmuFNTag.h"
#include "fmuFont.h"
#include "fmuPDF417.h"
#include "fmuPresenter.h"
#include "fmuPrintAttribute.h"
#include "fmuPrintBarcode.h"
#include "fmuPrintBarcodePrinter.h"
#include "fmuPrintBuffer.h"
#include "fmuPrintHeader.h"
#include "fmuPrintImage.h"
#include "fmuPrintImage2.h"
#include "fmuPrintLine.h"
#include "fmuPrintOperations.h"
#include "fmuPrintTest.h"
#include "fmuPrintText.h"
#include "fmuRNM.h"
#include "fmuSDCard.h"
#include "fmuServiceKorvid.h"
#include "fmuTable.h"

const std::vector<TPageGroup>& PageGroups()
{
    static const std::vector<TPageGroup> groups = {
        {"Состояние",
         {
             {"TfmDeviceStatus", "Запросы", MakePage<TfmDeviceStatus>},
             {"TfmFullStatus", "Полное состояние", {}},
         }},
        {"ФН сервис",
         {
             {"TfmFN", "Состояние ФН", MakePage<TfmFN>},
             {"TfmFNFiscalization", "Фискализация ФН", MakePage<TfmFNFiscalization>},
             {"TfmFNData", "Данные", MakePage<TfmFNData>},
             {"TfmFNOFD", "ОФД", {}},
             {"TfmFNArchive", "Архив ФН", MakePage<TfmFNArchive>},
             {"TfmRNM", "РНМ", MakePage<TfmRNM>},
         }},
        {"ФН чеки (ФФД 1.05-1.2)",
         {
             {"TfmFNOperation", "Операции ФН", MakePage<TfmFNOperation>},
             {"TfmFNCheckAttributes", "Атрибуты чека", MakePage<TfmFNCheckAttributes>},
             {"TfmFNTag", "Теги ОФД", MakePage<TfmFNTag>},
             {"TfmFNOperation2", "Чек коррекции (ФФД 1.05)", MakePage<TfmFNOperation2>},
             {"TfmFNKTN", "КТ", MakePage<TfmFNKTN>},
             {"TfmFNKTN2", "КТ 2", MakePage<TfmFNKTN2>},
             {"TfmFNAgent", "Агент", MakePage<TfmFNAgent>},
         }},
        {"Отчеты",
         {
             {"TfmReports", "Отчеты", {}},
         }},
        {"Печать текста",
         {
             {"TfmPrintText", "Текст", MakePage<TfmPrintText>},
             {"TfmPrintHeader", "Клише", MakePage<TfmPrintHeader>},
             {"TfmPrintAttribute", "Реквизиты", MakePage<TfmPrintAttribute>},
             {"TfmPrintBuffer", "Буфер", MakePage<TfmPrintBuffer>},
             {"TfmPrintOperations", "Операции", MakePage<TfmPrintOperations>},
             {"TfmPrintTest", "Тесты", MakePage<TfmPrintTest>},
             {"TfmTestEncoding", "Кодировки", {}},
         }},
        {"Печать графики",
         {
             {"TfmPrintImage", "Изображение", MakePage<TfmPrintImage>},
             {"TfmPrintImage2", "Изображение из файла", MakePage<TfmPrintImage2>},
             {"TfmPrintBarcode", "Штрихкод", MakePage<TfmPrintBarcode>},
             {"TfmPrintBarcodePrinter", "Штрихкод 2", MakePage<TfmPrintBarcodePrinter>},
             {"TfmPrintLine", "Линия", MakePage<TfmPrintLine>},
             {"Tfm2DBarcode", "2D штрихкод", MakePage<Tfm2DBarcode>},
             {"TfmPDF417", "PDF417", MakePage<TfmPDF417>},
         }},
        {"Параметры устройства",
         {
             {"TfmTable", "Таблицы", MakePage<TfmTable>},
             {"TfmTotalizers", "Регистры", {}},
             {"TfmCashTotalizer", "Денежные регистры", {}},
             {"TfmWorkTotalizer", "Операционные регистры", {}},
             {"TfmFont", "Шрифты", MakePage<TfmFont>},
             {"TfmWares", "Товары", {}},
             {"TfmLoader", "Загрузчик", {}},
             {"TfmNonClearableSumm", "Необнуляемые суммы", {}},
             {"TfmPrintCheckAttributeParams", "Печать реквизитов", {}},
             {"TfmMinimizeEF", "Минимизация ЭФ", {}},
         }},
        {"Сервис",
         {
             {"TfmFirmwareUpdate", "Прошивка", {}},
             {"TfmDateTime", "Дата и время", {}},
             {"TfmWriteSerial", "Программирование", {}},
             {"TfmResetSettings", "Обнуление", {}},
             {"TfmReadDump", "Дамп", {}},
             {"TfmCashDrawer", "Денежный ящик", {}},
             {"TfmSDCard", "SD-карта", MakePage<TfmSDCard>},
             {"TfmAuthKey", "Авторизация", {}},
             {"TfmServiceKorvid", "Корвид", MakePage<TfmServiceKorvid>},
             {"TfmReboot", "Перезагрузка", {}},
         }},
        {"БД чеков",
         {
             {"TfmDB", "БД чеков", {}},
             {"TfmDBSession", "Контрольная лента", {}},
         }},
        {"Прочее",
         {
             {"TfmExtendedService", "Расширенное", {}},
             {"TfmConnectionTest", "Проверка связи", {}},
             {"TfmLogicDevice", "ЛУ", {}},
             {"TfmFindDevice", "Поиск устройства", {}},
             {"TfmPrintServer", "Сервер печати", {}},
             {"TfmTillwatch", "Tillwatch", {}},
             {"TfmPresenter", "Презентер", MakePage<TfmPresenter>},
             {"TfmIBMPrinter", "Принтер IBM", {}},
             {"TfmCommand", "Команда", {}},
             {"TfmCashCore", "CashCore", {}},
             {"TfmTest", "Тест", {}},
             {"TfmQuill", "Токен ЛК", {}},
             {"TfmConnection", "Связь", {}},
             {"TfmTaxMapping", "Маппинг налоговых ставок", {}},
         }},
    };
    return groups;
}

TPage* CreatePageOf(const TPageEntry& entry, QWidget* owner)
{
    if (entry.factory)
        return entry.factory(owner);
    return new TPlaceholderPage(owner, entry.className, entry.caption);
}

#include "PageList.h"

#include "fmu2DBarcode.h"
#include "fmuAuthKey.h"
#include "fmuBitFieldPage.h"
#include "fmuCashCore.h"
#include "fmuCashDrawer.h"
#include "fmuCommand.h"
#include "fmuConnection.h"
#include "fmuConnectionTest.h"
#include "fmuDB.h"
#include "fmuDBSession.h"
#include "fmuDateTime.h"
#include "fmuDeviceStatus.h"
#include "fmuExtendedService.h"
#include "fmuFN.h"
#include "fmuFNAgent.h"
#include "fmuFNArchive.h"
#include "fmuFNCheckAttributes.h"
#include "fmuFNData.h"
#include "fmuFNFiscalization.h"
#include "fmuFNKTN.h"
#include "fmuFNKTN2.h"
#include "fmuFNOFD.h"
#include "fmuFNOperation.h"
#include "fmuFNOperation2.h"
#include "fmuFNTag.h"
#include "fmuFindDevice.h"
#include "fmuFirmwareUpdate.h"
#include "fmuFont.h"
#include "fmuFullStatus.h"
#include "fmuIBMPrinter.h"
#include "fmuLoader.h"
#include "fmuLogicDevice.h"
#include "fmuNonClearableSumm.h"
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
#include "fmuPrintServer.h"
#include "fmuPrintTest.h"
#include "fmuPrintText.h"
#include "fmuQuill.h"
#include "fmuRNM.h"
#include "fmuReadDump.h"
#include "fmuReboot.h"
#include "fmuReports.h"
#include "fmuResetSettings.h"
#include "fmuSDCard.h"
#include "fmuServiceKorvid.h"
#include "fmuTable.h"
#include "fmuTaxMapping.h"
#include "fmuTest.h"
#include "fmuTestEncoding.h"
#include "fmuTillwatch.h"
#include "fmuTotalizers.h"
#include "fmuWriteSerial.h"

const std::vector<TPageGroup>& PageGroups()
{
    static const std::vector<TPageGroup> groups = {
        {"Состояние",
         {
             {"TfmDeviceStatus", "Запросы", MakePage<TfmDeviceStatus>},
             {"TfmFullStatus", "Полное состояние", MakePage<TfmFullStatus>},
         }},
        {"ФН сервис",
         {
             {"TfmFN", "Состояние ФН", MakePage<TfmFN>},
             {"TfmFNFiscalization", "Фискализация ФН", MakePage<TfmFNFiscalization>},
             {"TfmFNData", "Данные", MakePage<TfmFNData>},
             {"TfmFNOFD", "ОФД", MakePage<TfmFNOFD>},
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
             {"TfmReports", "Отчеты", MakePage<TfmReports>},
         }},
        {"Печать текста",
         {
             {"TfmPrintText", "Текст", MakePage<TfmPrintText>},
             {"TfmPrintHeader", "Клише", MakePage<TfmPrintHeader>},
             {"TfmPrintAttribute", "Реквизиты", MakePage<TfmPrintAttribute>},
             {"TfmPrintBuffer", "Буфер", MakePage<TfmPrintBuffer>},
             {"TfmPrintOperations", "Операции", MakePage<TfmPrintOperations>},
             {"TfmPrintTest", "Тесты", MakePage<TfmPrintTest>},
             {"TfmTestEncoding", "Кодировки", MakePage<TfmTestEncoding>},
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
             {"TfmTotalizers", "Регистры", MakePage<TfmTotalizers>},
             {"TfmCashTotalizer", "Денежные регистры", MakePage<TfmCashTotalizer>},
             {"TfmWorkTotalizer", "Операционные регистры", MakePage<TfmWorkTotalizer>},
             {"TfmFont", "Шрифты", MakePage<TfmFont>},
             {"TfmWares", "Товары", MakePage<TfmWares>},
             {"TfmLoader", "Загрузчик", MakePage<TfmLoader>},
             {"TfmNonClearableSumm", "Необнуляемые суммы", MakePage<TfmNonClearableSumm>},
             {"TfmPrintCheckAttributeParams", "Печать реквизитов", MakePage<TfmPrintCheckAttributeParams>},
             {"TfmMinimizeEF", "Минимизация ЭФ", MakePage<TfmMinimizeEF>},
         }},
        {"Сервис",
         {
             {"TfmFirmwareUpdate", "Прошивка", MakePage<TfmFirmwareUpdate>},
             {"TfmDateTime", "Дата и время", MakePage<TfmDateTime>},
             {"TfmWriteSerial", "Программирование", MakePage<TfmWriteSerial>},
             {"TfmResetSettings", "Обнуление", MakePage<TfmResetSettings>},
             {"TfmReadDump", "Дамп", MakePage<TfmReadDump>},
             {"TfmCashDrawer", "Денежный ящик", MakePage<TfmCashDrawer>},
             {"TfmSDCard", "SD-карта", MakePage<TfmSDCard>},
             {"TfmAuthKey", "Авторизация", MakePage<TfmAuthKey>},
             {"TfmServiceKorvid", "Корвид", MakePage<TfmServiceKorvid>},
             {"TfmReboot", "Перезагрузка", MakePage<TfmReboot>},
         }},
        {"БД чеков",
         {
             {"TfmDB", "БД чеков", MakePage<TfmDB>},
             {"TfmDBSession", "Контрольная лента", MakePage<TfmDBSession>},
         }},
        {"Прочее",
         {
             {"TfmExtendedService", "Расширенное", MakePage<TfmExtendedService>},
             {"TfmConnectionTest", "Проверка связи", MakePage<TfmConnectionTest>},
             {"TfmLogicDevice", "ЛУ", MakePage<TfmLogicDevice>},
             {"TfmFindDevice", "Поиск устройства", MakePage<TfmFindDevice>},
             {"TfmPrintServer", "Сервер печати", MakePage<TfmPrintServer>},
             {"TfmTillwatch", "Tillwatch", MakePage<TfmTillwatch>},
             {"TfmPresenter", "Презентер", MakePage<TfmPresenter>},
             {"TfmIBMPrinter", "Принтер IBM", MakePage<TfmIBMPrinter>},
             {"TfmCommand", "Команда", MakePage<TfmCommand>},
             {"TfmCashCore", "CashCore", MakePage<TfmCashCore>},
             {"TfmTest", "Тест", MakePage<TfmTest>},
             {"TfmQuill", "Токен ЛК", MakePage<TfmQuill>},
             {"TfmConnection", "Связь", MakePage<TfmConnection>},
             {"TfmTaxMapping", "Маппинг налоговых ставок", MakePage<TfmTaxMapping>},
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

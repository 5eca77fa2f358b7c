/*
 * Holds the table that ties each page's class name and caption to a function creating it, arranged
 * in groups. PageGroups hands out the table, and CreatePageOf turns one of its entries into a page
 * object, so a page is constructed when it is asked for and not when the table is built. The order
 * of groups and rows is the order callers see when they walk the vectors. The page headers are
 * needed here because MakePage must know each complete class to construct it and to convert its
 * pointer to TPage.
 */
#include "PageList.h"

#include "LangUtils.h"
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

// The table is built on the first call and shared by later ones; that initialization is
// thread-safe in C++. Callers get a const reference, so looking up a page copies neither the
// groups nor their vectors, and nobody can reorder the rows for others by way of it.
const std::vector<TPageGroup>& PageGroups()
{
    // To add a page, include its header and put a row where its tab belongs; the class must derive
    // from TPage and have a constructor taking a QWidget pointer. The quoted class name and the
    // MakePage argument are spelled alike in each row, but the compiler does not compare them, so
    // a rename has to change both. Some classes, such as TfmWares, TfmMinimizeEF and
    // TfmCashTotalizer, have no header of their own name in the list above. Rows store bare
    // pointers, so names and captions must be literals or other text that lives as long as the
    // table.
    static const std::vector<TPageGroup> groups = {
        {N_("Состояние"),
         {
             {"TfmDeviceStatus", N_("Запросы"), MakePage<TfmDeviceStatus>},
             {"TfmFullStatus", N_("Полное состояние"), MakePage<TfmFullStatus>},
         }},
        {N_("ФН сервис"),
         {
             {"TfmFN", N_("Состояние ФН"), MakePage<TfmFN>},
             {"TfmFNFiscalization", N_("Фискализация ФН"), MakePage<TfmFNFiscalization>},
             {"TfmFNData", N_("Данные"), MakePage<TfmFNData>},
             {"TfmFNOFD", N_("ОФД"), MakePage<TfmFNOFD>},
             {"TfmFNArchive", N_("Архив ФН"), MakePage<TfmFNArchive>},
             {"TfmRNM", N_("РНМ"), MakePage<TfmRNM>},
         }},
        {N_("ФН чеки (ФФД 1.05-1.2)"),
         {
             {"TfmFNOperation", N_("Операции ФН"), MakePage<TfmFNOperation>},
             {"TfmFNCheckAttributes", N_("Атрибуты чека"), MakePage<TfmFNCheckAttributes>},
             {"TfmFNTag", N_("Теги ОФД"), MakePage<TfmFNTag>},
             {"TfmFNOperation2", N_("Чек коррекции (ФФД 1.05)"), MakePage<TfmFNOperation2>},
             {"TfmFNKTN", N_("КТ"), MakePage<TfmFNKTN>},
             {"TfmFNKTN2", N_("КТ 2"), MakePage<TfmFNKTN2>},
             {"TfmFNAgent", N_("Агент"), MakePage<TfmFNAgent>},
         }},
        {N_("Отчеты"),
         {
             {"TfmReports", N_("Отчеты"), MakePage<TfmReports>},
         }},
        {N_("Печать текста"),
         {
             {"TfmPrintText", N_("Текст"), MakePage<TfmPrintText>},
             {"TfmPrintHeader", N_("Клише"), MakePage<TfmPrintHeader>},
             {"TfmPrintAttribute", N_("Реквизиты"), MakePage<TfmPrintAttribute>},
             {"TfmPrintBuffer", N_("Буфер"), MakePage<TfmPrintBuffer>},
             {"TfmPrintOperations", N_("Операции"), MakePage<TfmPrintOperations>},
             {"TfmPrintTest", N_("Тесты"), MakePage<TfmPrintTest>},
             {"TfmTestEncoding", N_("Кодировки"), MakePage<TfmTestEncoding>},
         }},
        {N_("Печать графики"),
         {
             {"TfmPrintImage", N_("Изображение"), MakePage<TfmPrintImage>},
             {"TfmPrintImage2", N_("Изображение из файла"), MakePage<TfmPrintImage2>},
             {"TfmPrintBarcode", N_("Штрихкод"), MakePage<TfmPrintBarcode>},
             {"TfmPrintBarcodePrinter", N_("Штрихкод 2"), MakePage<TfmPrintBarcodePrinter>},
             {"TfmPrintLine", N_("Линия"), MakePage<TfmPrintLine>},
             {"Tfm2DBarcode", N_("2D штрихкод"), MakePage<Tfm2DBarcode>},
             {"TfmPDF417", "PDF417", MakePage<TfmPDF417>},
         }},
        {N_("Параметры устройства"),
         {
             {"TfmTable", N_("Таблицы"), MakePage<TfmTable>},
             {"TfmTotalizers", N_("Регистры"), MakePage<TfmTotalizers>},
             {"TfmCashTotalizer", N_("Денежные регистры"), MakePage<TfmCashTotalizer>},
             {"TfmWorkTotalizer", N_("Операционные регистры"), MakePage<TfmWorkTotalizer>},
             {"TfmFont", N_("Шрифты"), MakePage<TfmFont>},
             {"TfmWares", N_("Товары"), MakePage<TfmWares>},
             {"TfmLoader", N_("Загрузчик"), MakePage<TfmLoader>},
             {"TfmNonClearableSumm", N_("Необнуляемые суммы"), MakePage<TfmNonClearableSumm>},
             {"TfmPrintCheckAttributeParams", N_("Печать реквизитов"), MakePage<TfmPrintCheckAttributeParams>},
             {"TfmMinimizeEF", N_("Минимизация ЭФ"), MakePage<TfmMinimizeEF>},
         }},
        {N_("Сервис"),
         {
             {"TfmFirmwareUpdate", N_("Прошивка"), MakePage<TfmFirmwareUpdate>},
             {"TfmDateTime", N_("Дата и время"), MakePage<TfmDateTime>},
             {"TfmWriteSerial", N_("Программирование"), MakePage<TfmWriteSerial>},
             {"TfmResetSettings", N_("Обнуление"), MakePage<TfmResetSettings>},
             {"TfmReadDump", N_("Дамп"), MakePage<TfmReadDump>},
             {"TfmCashDrawer", N_("Денежный ящик"), MakePage<TfmCashDrawer>},
             {"TfmSDCard", N_("SD-карта"), MakePage<TfmSDCard>},
             {"TfmAuthKey", N_("Авторизация"), MakePage<TfmAuthKey>},
             {"TfmServiceKorvid", N_("Корвид"), MakePage<TfmServiceKorvid>},
             {"TfmReboot", N_("Перезагрузка"), MakePage<TfmReboot>},
         }},
        {N_("БД чеков"),
         {
             {"TfmDB", N_("БД чеков"), MakePage<TfmDB>},
             {"TfmDBSession", N_("Контрольная лента"), MakePage<TfmDBSession>},
         }},
        {N_("Прочее"),
         {
             {"TfmExtendedService", N_("Расширенное"), MakePage<TfmExtendedService>},
             {"TfmConnectionTest", N_("Проверка связи"), MakePage<TfmConnectionTest>},
             {"TfmLogicDevice", N_("ЛУ"), MakePage<TfmLogicDevice>},
             {"TfmFindDevice", N_("Поиск устройства"), MakePage<TfmFindDevice>},
             {"TfmPrintServer", N_("Сервер печати"), MakePage<TfmPrintServer>},
             {"TfmTillwatch", "Tillwatch", MakePage<TfmTillwatch>},
             {"TfmPresenter", N_("Презентер"), MakePage<TfmPresenter>},
             {"TfmIBMPrinter", N_("Принтер IBM"), MakePage<TfmIBMPrinter>},
             {"TfmCommand", N_("Команда"), MakePage<TfmCommand>},
             {"TfmCashCore", "CashCore", MakePage<TfmCashCore>},
             {"TfmTest", N_("Тест"), MakePage<TfmTest>},
             {"TfmQuill", N_("Токен ЛК"), MakePage<TfmQuill>},
             {"TfmConnection", N_("Связь"), MakePage<TfmConnection>},
             {"TfmTaxMapping", N_("Маппинг налоговых ставок"), MakePage<TfmTaxMapping>},
         }},
    };
    // The vectors are not changed after construction, so references and pointers to groups and
    // entries stay valid until static objects are destroyed at exit.
    return groups;
}

// Makes a new page on each call and keeps no record of it, so a caller wanting one instance per
// entry must remember the result. For the "TfmFont" row the call goes to MakePage<TfmFont>, which
// returns new TfmFont(owner). An exception from a page's constructor passes through to the caller.
TPage* CreatePageOf(const TPageEntry& entry, QWidget* owner)
{
    // The test has to come first, since an empty factory cannot be called.
    if (entry.factory)
        return entry.factory(owner);
    // Placeholders share a single C++ class, so the entry's class name and caption are passed
    // along to tell one from another.
    return new TPlaceholderPage(owner, entry.className, entry.caption);
}

// Golden texts of the status reports, built from fixed driver answers.
#include "DeviceStatusReport.h"
#include "FNFiscalizationReport.h"
#include "FNStatusReport.h"
#include "ReportFixture.h"

#include <gtest/gtest.h>

namespace {

// Common starting point of the status tests. A test overrides single properties after this call,
// so the values here are defaults and must be set first.
void presetStatus(FakeDriver& d)
{
    // Fills the bulk of the properties; it runs before the lines below so that their values are
    // the ones that remain.
    PresetLongStatus(d);
    d.set(TallyxProp::ECRMode, 2);
    d.set(TallyxProp::ECRModeDescription, "Открытая смена, 24 часа не кончились");
    d.set(TallyxProp::FMSoftVersion, "WP");
    // A port number without a name of its own, so the report has to print the number with the text
    // for an unknown type.
    d.set(TallyxProp::PortNumber, 7);
    // The answer to a table read, not to the status call: the long status takes the factory number
    // from here after ReadTable succeeds.
    d.set(TallyxProp::ValueOfFieldString, "0000000000012345");
    d.set(TallyxProp::ECRFlags, 0x2A5F);
    d.set(TallyxProp::LastFMRecordType, 0);
    // Bits 0, 7 and 11 (1 + 128 + 2048 = 0881h). In the SKNO block they turn the first, eighth and
    // twelfth answers into [да], namely busy, shift open and device in order.
    d.set(TallyxProp::SKNOStatus, 0x0881);
}

// Returns the lines as one vector, so that a caller can keep it and pair its begin and end
// iterators.
Trace lines(const TReportLines& report) { return report.Lines(); }

} // namespace

// Covers the fullest form of the report: CapFN stays false, which brings in the fiscal memory
// lines, and CapSKNO adds the block at the end.
TEST(DeviceStatusReport, LongStatusWithoutFiscalStorage)
{
    FakeDriver d;
    presetStatus(d);
    TDeviceCaps caps;
    caps.CapCashCore = true;
    caps.CapSKNO = true;
    TReportLines report(kStatusLineWidth, kStatusBoolWidth);
    AddLongStatus(report, *d.driver, caps, TReportFormats());
    // The literal starts with a line break because the report's first line is empty. Trailing
    // blanks belong to the text, for instance after "Режим: " and after the key infrastructure, so
    // an editor that trims them breaks the test. Labels longer than their column are not cut; they
    // push the colon to the right. The SKNO lines are neither indented nor aligned.
    EXPECT_EQ(report.Text(), R"(
 ----------------------------------------
 Запрос состояния:
 ----------------------------------------
 Режим: 
  2, Открытая смена, 24 часа не кончились
 ----------------------------------------
 Версия ПО                 : C.1
 Сборка ПО                 : 37421
 Дата ПО                   : 05.03.2024
 ----------------------------------------
 Информация о ключах:      : инфраструктура orvane промежуточная 
 ----------------------------------------
 Версия ПО ФП              : WP
 Сборка ПО ФП              : 12
 Дата ПО ФП                : 05.03.2024
 ----------------------------------------
 Подрежим                  : 0, Бумага есть
 Статус режима             : 1
 Номер ККМ в зале          : 1
 Номер документа           : 58
 Интерфейс подключения     : 7, неизвестный тип
 Количество фискализаций   : 1
 Осталось фискализаций     : 11
 Последняя закрытая смена  : 4
 Свободных записей в ФП    : 2100
 Дата                      : 05.03.2024
 Время                     : 14:07:09
 Заводской номер           : 0000000000012345
 ИНН                       : 7707083893
 ----------------------------------------
 ФлагиKKT                  : 2A5Fh, 10847
 ----------------------------------------
 Увеличенная точность количества  : [нет]
 Бумага на выходе из накопителя   : [нет]
 Бумага на входе в накопитель     : [нет]
 ЭКЛЗ почти заполнена             : [нет]
 Денежный ящик открыт             : [да]
 Крышка корпуса поднята           : [нет]
 Рычаг термоголовки чека опущен   : [нет]
 Рычаг термоголовки журнала опущен: [нет]
 Оптический датчик чека           : [нет]
 Оптический датчик журнала        : [нет]
 ЭКЛЗ есть                        : [нет]
 2 знака после запятой в цене     : [да]
 Нижний датчик ПД                 : [нет]
 Верхний датчик ПД                : [нет]
 Рулон чековой ленты              : [нет]
 Рулон контрольной ленты          : [нет]
 ----------------------------------------
 Флаги ФП                  : C1h, 193
 ----------------------------------------
 24 часа в ФП кончились           : [нет]
 Смена в ФП открыта               : [нет]
 Последняя запись в ФП повреждена : [нет]
 Батарея ФП заряжена более 80 %   : [да]
 Переполнение ФП                  : [нет]
 ФП2 есть                         : [нет]
 ФП1 есть                         : [да]
 ----------------------------------------
 Режим АСПД                       : [да]
 Блокировка ККТ по неверному паролю НИ: [нет]
 Повреждены 3 или более записей   : [нет]
 Повреждена запись фискализации   : [нет]
 Тип последней записи ФП   : Фиск./активиз. ЭКЛЗ
 ----------------------------------------
Статус СКНО: 0881h
Занят: [да]
СКЗИ: [нет]
Соединение с сервером: [нет]
Запрет обслуживания по окончанию сертификата СКЗИ: [нет]
Запрет обслуживания по не переданным суточным (сменным) отчетам (Z-отчетам): [нет]
Запрет обслуживания по переполнению памяти СКНО: [нет]
Идентификация прошла успешно: [нет]
Смена открыта: [да]
Не завершена процедура по переданному документу: [нет]
Наличие в памяти СКНО не переданных документов: [нет]
Превышен максимальный размер электронного кассового документа: [нет]
СКНО исправно: [да])");
    // The factory number is read from table 18 itself.
    EXPECT_EQ(d.fake->takeTrace(), (Trace{"TableNumber=18", "RowNumber=1", "FieldNumber=1", "ReadTable()"}));
}

// Starts from the same answers as the test above but with CapFN set, so the lines that vanish do
// so because of the capability and not for lack of data.
TEST(DeviceStatusReport, FiscalStorageModelsShowNoFiscalMemoryLines)
{
    FakeDriver d;
    presetStatus(d);
    d.set(TallyxProp::INN, "");
    // A version text that matches no known key infrastructure must give the wording for an unknown
    // one.
    d.set(TallyxProp::FMSoftVersion, "X");
    // ValueOfFieldString still holds the number from presetStatus. The expected "не введен"
    // therefore proves that the report checks the result of ReadTable before using the property.
    d.fake->setResult(TallyxMethod::ReadTable, 93);
    TDeviceCaps caps;
    caps.CapFN = true;
    TReportLines report(kStatusLineWidth, kStatusBoolWidth);
    AddLongStatus(report, *d.driver, caps, TReportFormats());
    const std::string text = report.Text();
    // The blank in "ФП " catches labels that end in these letters, such as the version and build
    // lines. SKNO is on the list although SKNOStatus is set, since CapSKNO is false here.
    for (const char* absent : {"ФП ", "Флаги ФП", "ЭКЛЗ", "фискализаций", "Свободных записей", "СКНО", "АСПД"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    EXPECT_NE(text.find(" Информация о ключах:      : неизвестная инфраструктура\n"), std::string::npos);
    EXPECT_NE(text.find(" Заводской номер           : не введен\n"), std::string::npos);
    EXPECT_NE(text.find(" ИНН                       : не задан\n"), std::string::npos);
    // The report ends with a separator when there is no SKNO block.
    EXPECT_EQ(report.Lines().back(), " " + std::string(40, '-'));
}

TEST(DeviceStatusReport, ShortStatusWithKeyUpdateLinesOfModel254)
{
    FakeDriver d;
    presetStatus(d);
    d.set(TallyxProp::QuantityOfOperations, 3);
    // In binary this value lies just below 3.005, so plain two-digit formatting would give 3,00.
    // The expected 3,01 pins decimal rounding of the half upwards, with a comma as separator.
    d.set(TallyxProp::BatteryVoltage, 3.005);
    d.set(TallyxProp::PowerSourceVoltage, 24.2);
    d.set(TallyxProp::PreviousECRMode, 4);
    d.set(TallyxProp::PrinterHeadTemperature, 31);
    d.set(TallyxProp::UpdateKeysResultCode, 0);
    // 13 is 1101 in binary: the two low bits, 01, mean that an update is required, and the rest,
    // 13 >> 2 = 3, is the number of updated keys. Both the error code line and the count line show
    // this 3.
    d.set(TallyxProp::UpdateKeysStatus, 13);
    d.set(TallyxProp::LastPrintResult, 2);
    TDeviceCaps caps;
    caps.CapFN = true;
    // The model number enters the expectation through the three key update lines; the last print
    // result has a capability flag of its own.
    caps.ModelID = 254;
    caps.CapLastPrintResult = true;
    TReportLines report(kStatusLineWidth, kStatusBoolWidth);
    AddShortStatus(report, *d.driver, caps, TReportFormats());
    const Trace all = lines(report);
    // The first 19 lines run from the empty one to the separator before the flags. The remainder
    // is checked by count, so its single flag lines aren't compared here.
    const Trace head(all.begin(), all.begin() + 19);
    EXPECT_EQ(head, (Trace{"", " ----------------------------------------",
                           " Краткий запрос состояния:", " ----------------------------------------",
                           " Режим: ", " 2, Открытая смена, 24 часа не кончились",
                           " ----------------------------------------", " Подрежим                  : 0, Бумага есть",
                           " Статус режима             : 1", " Количество операций в чеке: 3",
                           " Напряжение батареи, В     : 3,01", " Напряжение источника, В   : 24,20",
                           " Предыдущий режим ККТ      : 4", " Температура ТПГ           : 31",
                           " Код ошибки при обновлении ключей: 0, ОБНОВЛЕНО КЛЮЧЕЙ: 3, ОШИБОК НЕТ",
                           " Статус обновления ключей  : 13, Требуется обновление", " Кол-во обновленных ключей : 3",
                           " Результат последней печати: 2", " ----------------------------------------"}));
    // No EKLZ flags on a fiscal-storage model; the flags block and a separator end the report.
    EXPECT_EQ(all.size(), 19u + 1 + 1 + 14 + 1);
    // Index 19 is the line right after the head. It is followed by a separator, 14 flag lines and
    // the closing separator, 36 lines in all; 14 is the 16 flags of the long report less the two
    // EKLZ ones.
    EXPECT_EQ(all[19], " ФлагиKKT                  : 2A5Fh, 10847");
    EXPECT_EQ(all.back(), " " + std::string(40, '-'));
}

TEST(DeviceStatusReport, KeyUpdateTexts)
{
    // The count is the status shifted right by two bits: 13 >> 2 = 3.
    EXPECT_EQ(GetKeysCount(13), 3u);
    // The property is a signed int but must be shifted as unsigned: FFFFFFFFh >> 2 = 3FFFFFFFh. An
    // arithmetic shift would keep -1.
    EXPECT_EQ(GetKeysCount(-1), 0x3FFFFFFFu);
    EXPECT_EQ(UpdateKeysStatusToStr(3), "Требуется срочное обновление");
    EXPECT_EQ(UpdateKeysStatusToStr(1), "Требуется обновление");
    // 4 has both low bits clear, so there is a key count of 1 but no demand for an update, and the
    // text is empty.
    EXPECT_EQ(UpdateKeysStatusToStr(4), "");
    EXPECT_EQ(UpdateKeysErrorCodeToStr(254, 0), "Обновление не производилось, потому что не требуется");
    EXPECT_EQ(UpdateKeysErrorCodeToStr(255, 0), "Нет связи с сервером АС ОКП");
    // Codes 254 and 255 have wordings of their own, while 3 gives the refusal text of the fiscal
    // storage. The second argument is needed for code 0, whose text contains the key count.
    EXPECT_EQ(UpdateKeysErrorCodeToStr(3, 0), "Отказ ФН");
    EXPECT_EQ(KeysInfrastructureText("TN"), "инфраструктура orvane");
    EXPECT_EQ(KeysInfrastructureText("T"), "инфраструктура zorna test");
    EXPECT_EQ(PortNumToStr(2), "TCP сокет (RNDIS, Ethernet, WI-FI, ppp)");
    EXPECT_EQ(FMRecordTypeToStr(5), "Сменный итог");
}

TEST(DeviceStatusReport, CapabilitiesTheDeviceRefusesCountAsAbsent)
{
    // The fake answers just these parameters: 71 carries CapFN and 32 the model number. The other
    // three reads are refused and must come out as false instead of failing the whole query.
    FakeDriver d(Params{{71, true}, {32, 254}});
    const TDeviceCaps caps = ReadDeviceCaps(*d.driver);
    EXPECT_TRUE(caps.CapFN);
    EXPECT_FALSE(caps.CapCashCore);
    EXPECT_FALSE(caps.CapSKNO);
    EXPECT_FALSE(caps.CapLastPrintResult);
    EXPECT_EQ(caps.ModelID, 254);
    // With no parameter answered, the result must equal a default one: flags false and model 0.
    FakeDriver refused;
    const TDeviceCaps none = ReadDeviceCaps(*refused.driver);
    EXPECT_FALSE(none.CapFN);
    EXPECT_EQ(none.ModelID, 0);
}

TEST(DeviceStatusReport, PrinterModelParametersErrorsAndVersion)
{
    FakeDriver d;
    d.set(TallyxProp::UCodePage, 1);
    d.set(TallyxProp::UCodePageText, "Русский");
    d.set(TallyxProp::UDescription, "ККТ-1");
    d.set(TallyxProp::UMajorProtocolVersion, 1);
    d.set(TallyxProp::UMinorProtocolVersion, 13);
    d.set(TallyxProp::UMajorType, 0);
    d.set(TallyxProp::UMinorType, 4);
    d.set(TallyxProp::UModel, 16);
    TReportLines metrics(kStatusLineWidth, kStatusBoolWidth);
    AddDeviceMetrics(metrics, *d.driver);
    // This block aligns its labels to a narrower column than the status report, although the same
    // widths are passed to TReportLines.
    EXPECT_EQ(metrics.Text(), R"(
 ----------------------------------------
 Параметры принтера:
 ----------------------------------------
 Кодовая страница    : 1, Русский
 Описание устройства : ККТ-1
 Версия протокола    : 1
 Подверсия протокола : 13
 Тип устройства      : 0
 Подтип устройства   : 4
 Модель устройства   : 16)");

    // Parameter 2 holds a boolean, parameter 3 a number; the fourth read fails.
    d.set(TallyxProp::ModelParamCount, 10);
    d.fake->onCall(TallyxMethod::ReadModelParam, [](TFakeTallyx& f) {
        const int index = f.value(TallyxProp::ModelParamIndex).toInt();
        // Index 3 alone is refused; index 4 and later would succeed, and the count says 10.
        // Getting just three lines therefore proves that the loop ends at the first failure and
        // doesn't skip over it.
        if (index == 3)
            return 93;
        // Indexes start at 0 while the numbers shown start at 1, so the two can't be mixed up
        // unnoticed.
        f.preset(TallyxProp::ModelParamNumber, index + 1);
        f.preset(TallyxProp::ModelParamDescription, "Параметр " + std::to_string(index + 1));
        // Index 0 gives false, index 1 true and index 2 the number 48. The report chooses between
        // [да]/[нет] and plain digits by the type held in the variant.
        f.preset(TallyxProp::ModelParamValue, index == 2 ? TVariant(48) : TVariant(index == 1));
        return 0;
    });
    TReportLines model(kStatusLineWidth, kStatusBoolWidth);
    AddModelParams(model, *d.driver);
    const Trace modelLines = model.Lines();
    // The first four lines are the empty one, a separator, the heading and another separator; the
    // parameters follow.
    EXPECT_EQ(Trace(modelLines.begin() + 4, modelLines.end()),
              (Trace{"    1. Параметр 1                            : [нет]",
                     "    2. Параметр 2                            : [да]",
                     "    3. Параметр 3                            : 48"}));

    // Builds the text from the ErrorCode that the report wrote before the call, so a code that is
    // set late or not at all shows up in the wrong line.
    d.fake->onCall(TallyxMethod::ReadErrorDescription, [](TFakeTallyx& f) {
        f.preset(TallyxProp::ErrorDescription, "Ошибка " + std::to_string(f.value(TallyxProp::ErrorCode).toInt()));
        return 0;
    });
    TReportLines errors(kStatusLineWidth, kStatusBoolWidth);
    AddErrorList(errors, *d.driver);
    // Four heading lines plus one for each code from 0 to 255.
    ASSERT_EQ(errors.Lines().size(), 4u + 256);
    EXPECT_EQ(errors.Lines()[2], " Описания ошибок");
    // Since codes start at 0, the code is also the offset behind the heading: ABh is 171, shown in
    // hexadecimal on the left and in decimal in the scripted text.
    EXPECT_EQ(errors.Lines()[4 + 0xAB], " AB: Ошибка 171");
    EXPECT_EQ(d.fake->callCount(TallyxMethod::ReadErrorDescription), 256);

    d.set(TallyxProp::DriverMajorVersion, 5);
    d.set(TallyxProp::DriverMinorVersion, 17);
    d.set(TallyxProp::DriverRelease, 0);
    d.set(TallyxProp::DriverBuild, 1);
    d.set(TallyxProp::DriverVersion, "5.17.0.1");
    TReportLines version(kStatusLineWidth, kStatusBoolWidth);
    // The ProgID is no driver property; the caller passes it in and it is printed last.
    AddDriverVersion(version, *d.driver, "TallyxLib.Driver");
    const Trace versionLines = version.Lines();
    EXPECT_EQ(Trace(versionLines.begin() + 4, versionLines.end()),
              (Trace{" Версия        : 5", " Подверсия     : 17", " Релиз         : 0", " Сборка        : 1",
                     " Полная версия : 5.17.0.1", " ProgID        : TallyxLib.Driver"}));
}

TEST(FNStatusReport, StatusDocumentsAndResources)
{
    FakeDriver d;
    // The life state is a bit set: 3 has bits 0 and 1, so the first two phases read [да] and the
    // other two [нет].
    d.set(TallyxProp::FNLifeState, 3);
    d.set(TallyxProp::FNCurrentDocument, 4);
    d.set(TallyxProp::FNDocumentData, 1);
    d.set(TallyxProp::FNSessionState, 1);
    d.set(TallyxProp::FNWarningFlags, 10);
    d.set(TallyxProp::Date, kDate);
    d.set(TallyxProp::Time, kTime);
    d.set(TallyxProp::SerialNumber, "9999078900001234");
    // Document numbers are unsigned 32-bit values in a signed property: -2 has to appear as
    // 4294967296 - 2 = 4294967294.
    d.set(TallyxProp::DocumentNumber, -2);
    TReportLines status(kFNLineWidth, kFNBoolWidth);
    AddFNStatus(status, *d.driver, TReportFormats());
    // Unlike the device status, this report starts directly with the separator, without an empty
    // line.
    EXPECT_EQ(status.Text(), R"( ----------------------------------------
 Состояние фазы жизни    : 03h, 3
 ----------------------------------------
   Проведена настройка ФН: [да]
   Открыт фискальный режим: [да]
   Закрыт фискальный режим: [нет]
   Закончена передача фискальных данных в ОФД: [нет]
 ----------------------------------------
 Текущий документ        : 04h, Кассовый чек
 Данные документа        : 01h, Получены данные документа
 Состояние смены         : 01h, Смена открыта
 Флаги предупреждения    : 0Ah, 10
 Дата и время ФН         : 05.03.2024 14:07:09
 Номер ФН                : 9999078900001234
 Номер последнего ФД     : 4294967294)");

    // For this counter -1 is an ordinary large number, printed as 4294967295.
    d.set(TallyxProp::FN5YearResource, -1);
    d.set(TallyxProp::FN30DayResource, 512);
    // Here -1 means that there is no value: the marking line must be missing, as the two-line
    // expectation below shows.
    d.set(TallyxProp::FNMarkingFillPercentage, -1);
    TReportLines resource(kFNLineWidth, kFNBoolWidth);
    AddFreeMemoryResource(resource, *d.driver);
    EXPECT_EQ(resource.Lines(), (Trace{" Ресурс данных 5 летнего хранения: 4294967295 документов",
                                       " Ресурс данных 30 дневного хранения: 512 Кб"}));
    // Zero is a real percentage and must bring the line back; a check for non-zero would wrongly
    // hide it.
    d.set(TallyxProp::FNMarkingFillPercentage, 0);
    TReportLines withMarking(kFNLineWidth, kFNBoolWidth);
    AddFreeMemoryResource(withMarking, *d.driver);
    EXPECT_EQ(withMarking.Lines().back(), " Процент заполнения оласти хранения увед. о реализации маркир. товара: 0 %");

    d.set(TallyxProp::FNSoftVersion, "fn_v_2_22");
    d.set(TallyxProp::FNSoftType, 1);
    TReportLines version(kFNLineWidth, kFNBoolWidth);
    AddFNVersion(version, *d.driver);
    EXPECT_EQ(version.Lines(),
              (Trace{" Версия ПО ФН            : fn_v_2_22", " Тип ПО ФН               : 01h, Серийная версия"}));
    EXPECT_EQ(OSUSupportStatusToStr(255), "255, ФН не поддерживает ОСУ");
    EXPECT_EQ(OSUSupportStatusToStr(7), "7, Неизвестный код ответа");
}

TEST(FNStatusReport, FoundDocumentsByType)
{
    const TReasonTextFn reasons = [](int bit) { return "Причина " + std::to_string(bit); };
    // Builds a new driver for each document type, so that no property leaks from one case into the
    // next. The fields common to the types are set first, then prepare adds the special ones.
    auto report = [&](int type, auto&& prepare) {
        FakeDriver d;
        d.set(TallyxProp::DocumentType, type);
        d.set(TallyxProp::OFDTicketReceived, true);
        d.set(TallyxProp::Date, kDate);
        d.set(TallyxProp::Time, kTime);
        d.set(TallyxProp::DocumentNumber, 12);
        // Above the largest signed 32-bit value, so the cast makes it negative and the report must
        // print it as unsigned.
        d.set(TallyxProp::FiscalSign, static_cast<int>(3000000000u));
        prepare(d);
        TReportLines lines(kFNLineWidth, kFNBoolWidth);
        AddFoundDocument(lines, *d.driver, TReportFormats(), reasons);
        return lines.Lines();
    };
    const Trace head{" Тип фиск. документа     : %TYPE%", " Получена ли квитанция из ОФД            : [да]",
                     " Дата                    : 05.03.2024 14:07:09", " Номер ФД                : 12",
                     " Фискальный признак      : 3000000000"};
    // Puts the type text in place of the %TYPE% marker and appends the lines special to the type.
    // The marker itself never reaches a comparison.
    auto withHead = [&](const std::string& type, Trace tail) {
        Trace out = head;
        out[0] = " Тип фиск. документа     : " + type;
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    };
    EXPECT_EQ(report(5, [](FakeDriver& d) { d.set(TallyxProp::SessionNumber, 9); }),
              withHead("5, Отчет о закрытии смены", {" Номер смены             : 9"}));
    EXPECT_EQ(
        report(31,
               [](FakeDriver& d) {
                   d.set(TallyxProp::OperationType, 1);
                   // An int64 amount counts ten-thousandths: 1234565 is 123.4565, which rounds to
                   // 123,46.
                   d.set(TallyxProp::Summ1, int64_t{1234565});
               }),
        withHead("31, Кассовый чек коррекции", {" Тип операции            : 1", " Сумма операции          : 123,46"}));
    // This type has no fields of its own, so the report must end after the five common lines.
    EXPECT_EQ(report(7, [](FakeDriver&) {}), withHead("7, Подтверждение оператора", {}));
    EXPECT_EQ(
        report(21,
               [](FakeDriver& d) {
                   d.set(TallyxProp::DocumentCount, 2);
                   d.set(TallyxProp::Date2, kDate - 1);
                   // Time is a fraction of a day, so 0.5 is 12:00:00; kDate - 1 is the day before,
                   // 04.03.2024.
                   d.set(TallyxProp::Time2, 0.5);
               }),
        withHead("21, Отчет о текущем состоянии расчетов",
                 {" Кол-во неподтвержд. документов: 2", " Дата 1-го неподтвержд. документа: 04.03.2024 12:00:00"}));
    // A registration change: tax, work-mode and reason blocks; only bit 31 of the reasons is set.
    const Trace change = report(11, [](FakeDriver& d) {
        d.set(TallyxProp::INN, "7707083893");
        d.set(TallyxProp::INNOFD, "7704211201");
        d.set(TallyxProp::KKTRegistrationNumber, "0000000001012345");
        // 9 is bits 0 and 3, the first and the fourth tax system in the list.
        d.set(TallyxProp::TaxType, 9);
        d.set(TallyxProp::WorkMode, 2);
        d.set(TallyxProp::WorkModeEx, 1);
        d.set(TallyxProp::RegistrationReasonCode, 4);
        // The highest bit makes the property negative. It must still be printed as 2147483648 and
        // be found when the bits are scanned, which a loop stopping at bit 30 would miss.
        d.set(TallyxProp::RegistrationReasonCodeEx, static_cast<int>(0x80000000u));
    });
    // The five common lines are skipped. The tax and mode blocks list clear bits as [нет] too,
    // whereas the reasons block names just the bits that are set, one out of 32 here.
    EXPECT_EQ(Trace(change.begin() + 5, change.end()), (Trace{" ИНН                     : 7707083893",
                                                              " ИНН ОФД                 : 7704211201",
                                                              " Рег. номер ККТ          : 0000000001012345",
                                                              " Код сист. налогообложения: 9",
                                                              "   ОСН                                   : [да]",
                                                              "   УСН доход                             : [нет]",
                                                              "   УСН доход минус расход                : [нет]",
                                                              "   ЕНВД                                  : [да]",
                                                              "   ЕСХН                                  : [нет]",
                                                              "   Патент                                : [нет]",
                                                              " Режим работы            : 2",
                                                              "   Шифрование                            : [нет]",
                                                              "   Автономный режим                      : [да]",
                                                              "   Автоматический режим                  : [нет]",
                                                              "   Применение в сфере услуг              : [нет]",
                                                              "   Режим БСО                             : [нет]",
                                                              "   Применение в Интернет                 : [нет]",
                                                              " Расширенные признаки работы ККТ: 1",
                                                              "   Продажа подакцизного товара           : [да]",
                                                              "   Признак проведения азартных игр       : [нет]",
                                                              "   Признак проведения лотереи            : [нет]",
                                                              "   Признак установки принтера в автомате : [нет]",
                                                              " Код причины перерегистрации: 4",
                                                              " Код причины изменения сведений о ККТ: 2147483648",
                                                              "   Причина 31                            : [да]"}));
}

TEST(FNStatusReport, KeyUpdateAnswersAndStatus)
{
    // The answer as the register sends it: FE E1, the error byte, the result.
    EXPECT_EQ(OKPKeysResultByte({0xFE, 0xE1, 0x00, 0x02}), std::optional<uint8_t>(2));
    // An answer too short to hold the fourth byte gives no result at all, which callers must keep
    // apart from a result of 0.
    EXPECT_EQ(OKPKeysResultByte({0xFE, 0x00}), std::nullopt);
    EXPECT_EQ(OKPKeysResultByte({}), std::nullopt);
    // The prefix is put in front of the four guard bytes, which keep their order.
    EXPECT_EQ(OKPKeysCommand({1, 2, 3, 4}), (std::vector<uint8_t>{0xFE, 0xE1, 1, 2, 3, 4}));
    EXPECT_EQ(OKPKeysResultText(1), "Результат обновления ключей ОКП: Успешно. 1 ключ обновлен");
    // FEh is a result code here; that the command prefix starts with the same value has no bearing
    // on it. The text spans three lines, the later two indented by one blank.
    EXPECT_EQ(OKPKeysResultText(0xFE), "Результат обновления ключей ОКП: Ошибка. См. напечатанное.\n"
                                       " Либо не поддерживается данной прошивкой,\n либо ключи уже обновлены");
    EXPECT_EQ(OKPKeysResultText(3), "Результат обновления ключей ОКП: Неизвестный ответ");
    EXPECT_EQ(OKPKeysResultText(0xFF), "Результат обновления ключей ОКП: Нет связи с сервером ОКП");
    // Again 8 >> 2 = 2 keys. The status matters for result code 0; the failures below have fixed
    // texts that show no count.
    EXPECT_EQ(GetUpdateKeysResult(0, 8), "ОБНОВЛЕНО КЛЮЧЕЙ: 2, ОШИБОК НЕТ");
    EXPECT_EQ(GetUpdateKeysResult(255, 3),
              "НЕТ СВЯЗИ\nОбновление ключей проверки не выполнено. Обратитесь в службу технической поддержки");
    EXPECT_EQ(GetUpdateKeysResult(254, 1), "Обновление не требуется\nОбновление ключей проверки не выполнено.");
    EXPECT_EQ(GetUpdateKeysResult(8, 0), "Нет запрошенных данных");
}

TEST(FNFiscalizationReport, LastResultFillsEmptyValuesFromTheStorageTable)
{
    // Model 15 is of the kind for which empty values are looked up in the storage table; the test
    // after this one uses model 16, which skips that.
    FakeDriver d(Params{{32, 15}, {72, 18}});
    // The trailing blanks are deliberate: in the request for the last result both the line and the
    // returned INN keep them, while the request by number returns the INN trimmed.
    d.set(TallyxProp::INN, "7707083893  ");
    d.set(TallyxProp::KKTRegistrationNumber, " 0000000001012345 ");
    d.set(TallyxProp::TaxType, 8);
    d.set(TallyxProp::WorkMode, 0x41);
    d.set(TallyxProp::WorkModeEx, 0);
    d.set(TallyxProp::Date, kDate);
    d.set(TallyxProp::Time, kTime);
    d.set(TallyxProp::RegistrationReasonCode, 0);
    d.set(TallyxProp::RegistrationReasonCodeEx, 5);
    d.set(TallyxProp::DocumentNumber, 1);
    d.set(TallyxProp::FiscalSign, -1);
    // Answers by field number: 12 supplies the INN of the OFD, which the driver left empty, and 21
    // the extended work mode, which it returned as 0. Other fields come back empty, so a lookup in
    // the wrong field can't fill the value.
    d.fake->onCall(TallyxMethod::ReadTable, [](TFakeTallyx& f) {
        const int field = f.value(TallyxProp::FieldNumber).toInt();
        f.preset(TallyxProp::ValueOfFieldString, field == 12 ? "7704211201" : "");
        f.preset(TallyxProp::ValueOfFieldInteger, field == 21 ? 0x81 : 0);
        return 0;
    });
    TReportLines lines(kFNLineWidth, kFNBoolWidth);
    const TFiscalizationResult result = AddFiscalizationResult(
        lines, *d.driver, false, 18, TReportFormats(), [](int bit) { return "Причина " + std::to_string(bit); });
    EXPECT_EQ(result.INN, "7707083893  ");
    // The returned number is trimmed for further use, while the report line below still shows it
    // with its blanks.
    EXPECT_EQ(result.KKTRegistrationNumber, "0000000001012345");
    // The driver gave 0, so the 81h comes from field 21 of the table.
    EXPECT_EQ(result.WorkModeEx, 0x81);
    const Trace all = lines.Lines();
    ASSERT_GE(all.size(), 8u);
    EXPECT_EQ(Trace(all.begin(), all.begin() + 6),
              (Trace{" Запрос итогов фискализации ФН", " ----------------------------------------",
                     " ИНН                     : 7707083893  ", " ИНН ОФД                 : 7704211201",
                     " Рег. номер ККТ          :  0000000001012345 ", " Код сист. налогообложения: 8"}));
    // The reason code 0 has no text, which leaves a comma and a blank at the end of its line. 5 is
    // bits 0 and 2, hence reasons 0 and 2 and no line for reason 1. The fiscal sign -1 appears as
    // 4294967295.
    EXPECT_EQ(
        Trace(all.end() - 8, all.end()),
        (Trace{" Дата                    : 05.03.2024", " Время                   : 14:07:09",
               " Код причины перерегистрации: 0, ", " Код причины изменения сведений о ККТ: 5",
               "   Причина 0                             : [да]", "   Причина 2                             : [да]",
               " Номер ФД                : 1", " Фискальный признак      : 4294967295"}));
    const std::string text = lines.Text();
    // Tax code 8 is bit 3, the same system that code 9 switches on in the found document test.
    EXPECT_NE(text.find("   ЕНВД                                  : [да]"), std::string::npos);
    EXPECT_NE(text.find("   ККТ в общественном питании            : [да]"), std::string::npos);
    EXPECT_NE(text.find("   ККТ с торговым автоматом (1.2)        : [да]"), std::string::npos);

    // By number: what the driver returned, no table reads, the INN trimmed.
    d.fake->takeTrace();
    TReportLines byNumber(kFNLineWidth, kFNBoolWidth);
    // The reason function is left empty although bits 0 and 2 are still set, so the report has to
    // manage without one.
    const TFiscalizationResult numbered = AddFiscalizationResult(byNumber, *d.driver, true, 18, TReportFormats(), {});
    EXPECT_EQ(numbered.INN, "7707083893");
    // The driver's own 0 is returned: values taken from the table in the first request went into
    // that result and weren't written back to the driver.
    EXPECT_EQ(numbered.WorkModeEx, 0);
    EXPECT_EQ(byNumber.Lines()[0], " Запрос итогов фискализации ФН по номеру");
    EXPECT_EQ(byNumber.Lines()[3], " ИНН ОФД                 : ");
    // takeTrace emptied the record before the request, so an empty trace rules out every recorded
    // call and write, table reads included.
    EXPECT_TRUE(d.fake->trace().empty());
}

TEST(FNFiscalizationReport, SecondTypeModelsKeepAnEmptyOFDINN)
{
    FakeDriver d(Params{{32, 16}});
    TReportLines lines(kFNLineWidth, kFNBoolWidth);
    // Nothing is scripted beyond the model, so the INN of the OFD is empty just as in the first
    // test, and the model alone decides that it stays so.
    AddFiscalizationResult(lines, *d.driver, false, 18, TReportFormats(), {});
    EXPECT_EQ(lines.Lines()[3], " ИНН ОФД                 : ");
    // Counts reads of whatever field: the extended work mode isn't looked up for this model
    // either.
    EXPECT_EQ(d.fake->callCount(TallyxMethod::ReadTable), 0);
    EXPECT_EQ(RegistrationReasonCodeToStr(9), "Неизвестный код");
}

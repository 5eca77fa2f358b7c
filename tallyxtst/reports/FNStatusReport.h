#pragma once

#include "ReportText.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TDriver;

// The text of a reason bit of the extended reason code (bit 0 "Замена фискального
// накопителя" ... bit 31 "Иные причины"), as the reason-code dialog names it without its number.
using TReasonTextFn = std::function<std::string(int bit)>;

// Widths of the FN pages' rows.
inline constexpr int kFNLineWidth = 24;
inline constexpr int kFNBoolWidth = 40;

std::string FNDocumentDataToStr(int value);
std::string FNSessionStateToStr(int value);
std::string FNVersionTypeToStr(int value);
std::string OSUSupportStatusToStr(int value);
// The key-update state after a shift was opened (shown untranslated).
std::string GetUpdateKeysResult(int updateKeysResultCode, int updateKeysStatus);

// The OKP key-update command: 0xFE 0xE1 and the 4-byte guard.
std::vector<uint8_t> OKPKeysCommand(const std::vector<uint8_t>& guard);
// The key-update result byte of the command's answer. The driver hands the answer back as the
// register sent it: the command code FE E1, the error byte, then the data; the result is the
// first data byte. None when the answer carries no data.
std::optional<uint8_t> OKPKeysResultByte(const std::vector<uint8_t>& answer);
// "Результат обновления ключей ОКП: " and the text of the result byte (untranslated).
std::string OKPKeysResultText(uint8_t result);

// Report bodies, written after the driver call succeeded.
void AddFNStatus(TReportLines& lines, TDriver& driver, const TReportFormats& formats);
void AddFNExpiration(TReportLines& lines, TDriver& driver, const TReportFormats& formats);
void AddFNVersion(TReportLines& lines, TDriver& driver);
void AddFNSessionParams(TReportLines& lines, TDriver& driver);
void AddFNDocumentAndSign(TReportLines& lines, TDriver& driver);
void AddCalculationStateReport(TReportLines& lines, TDriver& driver, const TReportFormats& formats);
void AddFreeMemoryResource(TReportLines& lines, TDriver& driver);
void AddFNDocumentSize(TReportLines& lines, TDriver& driver);
void AddFoundDocument(TReportLines& lines, TDriver& driver, const TReportFormats& formats,
                      const TReasonTextFn& reasonText);

// "Код причины изменения сведений о ККТ" (unsigned) and a yes line for each set bit 0..21 and 31.
void AddReasonCodeExLines(TReportLines& lines, int reasonCodeEx, const TReasonTextFn& reasonText);

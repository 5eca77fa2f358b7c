#pragma once

#include "TallyxControl.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Result codes and FN phases of the simulated register.
struct TSimCodes
{
    static constexpr int kFNStateError = 2;        // the FN is in another phase
    static constexpr int kNoData = 8;              // no such document or registration
    static constexpr int kBadParameter = 51;       // a value outside the field's range
    static constexpr int kPaymentShort = 69;       // payments below the receipt's total
    static constexpr int kReceiptOpen = 74;        // a receipt is open
    static constexpr int kShiftOver24Hours = 78;   // the shift lasts more than 24 hours
    static constexpr int kNoSuchTableOrField = 93; // no such table, row or field
    static constexpr int kNotInThisMode = 115;     // not allowed in the register's mode
    static constexpr int kSerialAlreadySet = 161;  // the factory number is written once
    static constexpr int kNoSuchRegister = 51;     // a register read past the last register
    static constexpr int kNoMoreDBDocuments = -41; // the receipt database holds no document

    // FN life phases as FNLifeState reports them.
    static constexpr int kPhaseReady = 1;
    static constexpr int kPhaseFiscal = 3;
    static constexpr int kPhaseClosed = 7;
    static constexpr int kPhaseArchiveRead = 15;
};

// The properties of one driver object; the register reads a call's input there and answers in
// them.
struct TSimProperties
{
    std::map<TallyxProp, TVariant> values;
    bool lastValueIsString = false; // which of ValueOfFieldString/Integer was set last

    TVariant get(TallyxProp prop) const;
    void set(TallyxProp prop, const TVariant& value);
};

// One simulated register: a small model of a register with a fiscal storage (FN), seeded from
// SimRegister.txt. It keeps a clock (the computer's plus an offset), the shift and the open
// receipt, the FN's life phase, documents and registrations, the OFD queue, device tables with
// their structure and the model parameters. Methods it does not model answer 0. A model of the
// state the programs read and change, not an emulator of a register's firmware. Every driver
// object connected to it calls it; calls are serialised, one at a time.
class TSimRegister : public TSimCodes
{
public:
    explicit TSimRegister(const std::string& seed);
    TSimRegister(const TSimRegister&) = delete;
    TSimRegister& operator=(const TSimRegister&) = delete;

    // Runs one method for the driver object whose properties are given.
    int call(TSimProperties& properties, TallyxMethod method);

    // The register's clock runs this many seconds ahead of the computer's (behind when negative).
    void setClockOffset(int64_t seconds);
    int64_t clockOffset();
    // The register's date and time now, in days since 1899-12-30 (local time).
    double now();
    // True when its network settings (table 16 address, table 21 TCP port) name this address.
    bool answersAt(const std::string& address, int port);

private:
    struct TField
    {
        std::string name;
        bool isString = false;
        int size = 1;
        int64_t min = 0, max = 255;
    };
    struct TTable
    {
        std::string name;
        int rows = 1;
        std::vector<TField> fields; // field N at index N - 1
        std::map<std::pair<int, int>, TVariant> cells;
    };
    struct TDocument
    {
        int number = 0;
        int type = 0; // as FNFindDocument numbers them
        double dateTime = 0;
        uint32_t sign = 0;
        bool sent = false;
        int session = 0;
        int operation = 0; // receipts: 1 income ... 4 expense return
        int64_t sum = 0;
        int registration = 0; // registration reports: index into FRegistrations + 1
        int unsentCount = 0;  // calculation-state reports
        double firstUnsent = 0;
    };
    struct TRegistration
    {
        std::string inn, rnm, ofdINN;
        int taxType = 0, workMode = 0, workModeEx = 0, reason = 0, ffd = 0;
        int64_t reasonEx = 0;
        int documentNumber = 0;
        uint32_t sign = 0;
        double dateTime = 0;
    };
    struct TReceipt
    {
        int type = 0; // 0 sale, 1 purchase, 2 sale return, 3 purchase return
        int items = 0;
        int64_t total = 0;
        bool correction = false;
    };

    // Seed
    void seed(const std::string& text);
    void seedLine(const std::string& line);
    void seedState(const std::string& key, const std::string& value);
    void seedHistory();

    // Plumbing: the properties of the driver object whose call runs
    void put(TallyxProp prop, const TVariant& value) { FProperties->values[prop] = value; }
    TVariant get(TallyxProp prop) const;
    void putNamed(const char* name, const TVariant& value);
    TVariant getNamed(const char* name);
    int prop(TallyxProp p) { return get(p).toInt(); }
    int64_t money(TallyxProp p) { return get(p).toInt64(); }
    void connect();
    void finish(TallyxMethod method, int code);
    std::string describe(int code) const;

    // Tables
    TTable* table(int number);
    const TField* field(TTable& t, int number);
    int tableStruct();
    int fieldStruct();
    int readTable();
    int writeTable();
    TVariant cell(int table, int row, int field);
    void setCell(int table, int row, int field, const TVariant& value);
    std::string cellText(int table, int row, int field) { return cell(table, row, field).toString(); }
    int readModelParamValue();
    int readModelParamByIndex();

    // Clock and status
    double clockNow() const;
    void fillStatus(bool full);
    int ecrMode() const;
    int setDate();
    int confirmDate();
    int setTime();

    // Shift and receipts
    bool shiftOver24Hours() const;
    int checkCanSell();
    int openShift();
    int closeShift();
    int openCheck(int type);
    int operation();
    int closeCheck();
    int cancelCheck();
    int correctionReceipt();
    int subTotal();

    // FN documents
    int addDocument(int type, TDocument doc);
    int addDocument(int type);
    void reportDocument(const TDocument& doc);
    uint32_t fiscalSign(int number, double dateTime) const;
    int fnStatus();
    int fnFindDocument();
    int fnReadBarcode();
    int fnExchangeStatus();
    int fnFiscalizationResult(int index);
    int beginRegistration();
    int buildRegistration(bool reregistration);
    void swapInNewFN();
    int closeFiscalMode();
    int calculationReport();
    int unsentCount() const;
    const TDocument* firstUnsent() const;

    // Raw
    int exchangeBytes();

    // One method on FProperties; call holds the lock.
    int run(TallyxMethod method);

    // Members the model serves by name, whether or not the member list declares them yet.
    void bindNamedMethods();
    const TDocument* document(int number) const;
    std::string documentTLV(const TDocument& d) const;
    std::string documentText(const TDocument& d) const;
    int readRegister(const char* nameProp, const char* valueProp, int first, int last, const char* caption);
    std::map<TallyxMethod, std::function<int()>> FNamedMethods;
    std::string FTLVPending; // the document requested as TLV, not read yet
    struct TWare
    {
        int department = 0;
        int64_t price = 0;
        std::string name;
        std::vector<int> taxes;
    };
    std::map<int64_t, TWare> FWares; // the goods base by code

    std::mutex FMutex;
    TSimProperties* FProperties = nullptr; // while a call runs
    std::map<int, TTable> FTables;
    struct TParam
    {
        TVariant value;
        std::string description;
    };
    std::map<int, TParam> FParams;

    int64_t FClockOffset = 0;
    std::optional<double> FPendingDate;
    bool FConnected = false;
    std::string FModelName = "ККТ";

    bool FShiftOpen = false;
    int FShiftNumber = 0; // the open shift, else the last closed one
    double FShiftOpened = 0;
    int FShiftReceipts = 0;
    std::optional<TReceipt> FReceipt;

    int FPhase = kPhaseFiscal;
    std::string FFNSerial = "9999078900000001";
    int FFNCurrentDocument = 0; // FN status numbering of the document begun, 0 none
    std::vector<TDocument> FDocuments;
    std::vector<TRegistration> FRegistrations;
    int FHistory = 0; // documents in the FN before the run (seed)
    int FHistoryDaysAgo = 30;
    int FHistoryTax = 1, FHistoryWorkMode = 0;
};

// Where a driver object reaches its register: a serial port of this computer, a serial port of
// a server's computer, or a TCP address.
struct TSimEndpoint
{
    int connectionType = 0; // 0 serial, 1 a server's serial port, 6 TCP
    std::string host;
    int port = 0; // the COM number, or the TCP port
    bool operator==(const TSimEndpoint&) const = default;

    static TSimEndpoint Of(const TSimProperties& properties);
};

// The registers of one process, one per port or address a driver object connects to, each
// seeded when it is first reached; a TCP address reaches the register whose own network settings
// name it at that call (the first reached where two do), else the one it reached last.
// Thread-safe.
class TSimRegisters
{
public:
    // Seeded from the compiled-in SimRegister.txt, or from the given text.
    TSimRegisters();
    explicit TSimRegisters(std::string seed);
    // The registers that the driver objects of this process share.
    static std::shared_ptr<TSimRegisters> Process();

    std::shared_ptr<TSimRegister> at(const TSimEndpoint& endpoint);
    // The driver properties the seed gives every new driver object.
    const std::map<TallyxProp, TVariant>& initialProperties() const { return FInitialProperties; }

private:
    const std::string FSeed;
    const std::map<TallyxProp, TVariant> FInitialProperties;
    std::mutex FMutex;
    std::vector<std::pair<TSimEndpoint, std::shared_ptr<TSimRegister>>> FRegisters; // in the order reached
};

// The simulated driver object, the default back end when a program runs without a real driver:
// it keeps its own properties and calls the register of the port or address its connection
// properties name.
class TSimTallyx : public ITallyxControl, public TSimCodes
{
public:
    // On the registers of this process.
    TSimTallyx();
    // On the given registers (tests share them between objects).
    explicit TSimTallyx(std::shared_ptr<TSimRegisters> registers);
    // On registers of its own, seeded from the given text in the format of SimRegister.txt.
    explicit TSimTallyx(const std::string& seed);

    TVariant get(TallyxProp prop) override;
    void set(TallyxProp prop, const TVariant& value) override;
    int call(TallyxMethod method) override;

    // The clock of the register the connection properties name (see TSimRegister).
    void setClockOffset(int64_t seconds) { reg().setClockOffset(seconds); }
    int64_t clockOffset() { return reg().clockOffset(); }
    double now() { return reg().now(); }

private:
    TSimRegister& reg();

    std::shared_ptr<TSimRegisters> FRegisters;
    TSimProperties FProperties;
};

#pragma once

#include "untPages.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class TNotifyThread;
class TVmTallyx;

// One document of the FN document list.
struct TDocumentRec
{
    uint32_t DocNumber = 0;
    double DocDate = 0;
    int DocType = 0;
    int CheckType = 0;
    int64_t DocSum = 0; // ten-thousandths
    int SessionNumber = 0;
    std::string DocFS;
    bool HasOFDTicket = false;
};

// The type text of the list: "чек возвр. прихода", "откр. смены №5".
std::string FNDocumentTypeToStr(const TDocumentRec& rec);

// "Данные": raw TLV to the FN, documents as TLV or text, printing a document, and the list of
// the documents of a number range, read by a worker that reports its progress on the event bus
// (channel "ReadEvent").
class TfmFNData : public TPage
{
    Q_OBJECT
public:
    explicit TfmFNData(QWidget* owner = nullptr);
    // Stops the worker and waits for it before the list goes.
    ~TfmFNData() override;

    QLineEdit* edtDocumentNumber;
    QCheckBox* chbShowTag;
    QLabel* lblDocs;
    QTreeWidget* lvDocuments;
    QPushButton* btnUpdateDocuments;
    QPlainTextEdit* Memo;
    QPushButton* btnSave;
    QPushButton* btnFNSendTLV;
    QPushButton* btnFNSendTLVOperation;
    QPushButton* btnFNRequestFiscalDocumentTLV;
    QPushButton* btnReadFiscalDocumentTLV;
    QPushButton* btnReadTLVDoc;
    QPushButton* btnPrintText;
    QPushButton* btnReadLastDocument;
    QPushButton* btnReadAndPrintLastDocument;

    // The range question (tests answer it without a dialog).
    std::function<bool(QWidget* parent, int& first, int& last)> QueryRange;
    // Most blocks one whole-document TLV read takes.
    int MaxTLVBlocks = 10000;

    bool InReadingState() const { return FInReadingState; }
    std::vector<TDocumentRec> Documents() const;

signals:
    // The list reading ended (finished, stopped or failed) and the list is shown.
    void ReadingFinished();

private:
    QWidget* BuildButtons();
    QWidget* BuildDocuments();
    QWidget* BuildMemo();
    void SendTLV(int (TVmTallyx::*method)());
    void ReadTLVDoc();
    void ReadFiscalDocumentTLV();
    void PrintDocument(bool last);
    void btnSaveClick();
    void btnUpdateDocumentsClick();
    void StartReading(int first, int last);
    void ThreadReadingDocumentsProc(int first, int last);
    void FinishReadingDocumentsProc();
    void UpdateReadingState(const QString& text);
    void UpdateDocumentsView();
    void lvDocumentsSelect();

    std::unique_ptr<TNotifyThread> FThread;
    bool FInReadingState = false;
    mutable std::mutex FDocumentsLock;
    std::vector<TDocumentRec> FDocuments;
    std::string FReadError;
    int FFirstDocumentNumber = 0;
    int FLastDocumentNumber = 0;
    std::atomic<bool> FStopFlag{false};
};

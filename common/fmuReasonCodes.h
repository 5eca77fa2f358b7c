#pragma once

#include "BaseForm.h"

#include <QString>

#include <cstdint>
#include <string>

class QCheckBox;
class QPushButton;
class QScrollArea;
class QEvent;
class QObject;
class QWheelEvent;
class QWidget;

// One row of the reason-code dialog: the mask bit and its caption ("N. text").
struct TReasonCodeRow
{
    int Bit;
    const char* Caption;
};

// The 23 rows in their order (bits 0..21 and 31).
const TReasonCodeRow* ReasonCodeRows(int* count);
// The caption of a mask bit without its leading number, period and blank ("Иные причины" for
// bit 31); empty for a bit without a row.
std::string ReasonCodeExText(int bit);
// The same after the translation layer, for the test program's reports.
std::string ReasonCodeExCaption(int bit);

// Reason codes of a change of the register's data: a 32-bit mask in which code N is bit N - 1.
class TfmReasonCodes : public TBaseForm
{
    Q_OBJECT
public:
    // Persistent: the test program's form (translated, its control states kept in the
    // settings). Plain: the wizard's form (fixed texts, nothing stored).
    enum class TMode
    {
        Persistent,
        Plain
    };

    explicit TfmReasonCodes(QWidget* parent = nullptr, TMode mode = TMode::Persistent);
    ~TfmReasonCodes() override;

    uint32_t GetCode() const;
    void SetCode(uint32_t value);
    QCheckBox* FindCheckBox(int tag) const;

    // The callers' pattern: the field's text as a 64-bit integer (EConvertError when it is not
    // one), its low 32 bits to SetCode, the dialog shown modally; only on OK the text becomes
    // GetCode as an unsigned decimal and True is returned.
    bool EditCodeText(QString& text);

    QScrollArea* scrlbx = nullptr;
    QWidget* pnlBotton = nullptr;
    QPushButton* btnOk = nullptr;

protected:
    // The wheel anywhere over the dialog moves the scroll box (horizontally with Shift) by the
    // wheel delta, and is consumed so the scroll box does not scroll a second time.
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WrapCaptions();
    TMode FMode;
    QWidget* FBoxes = nullptr; // the scroll box's contents: the check boxes, in order
};

// The program's one dialog, made at start-up by main() (nullptr until then).
extern TfmReasonCodes* fmReasonCodes;

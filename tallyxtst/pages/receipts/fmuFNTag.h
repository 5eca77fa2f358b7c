#pragma once

#include "untPages.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTimeEdit;

// "Теги ОФД": one fiscal-data tag of any number and type, as a document tag or bound to the
// last item, and the driver's description of a tag.
class TfmFNTag : public TPage
{
    Q_OBJECT
public:
    explicit TfmFNTag(QWidget* owner = nullptr);
    void UpdatePage() override;

    QLineEdit* edtTagNumber;
    QComboBox* cbTagType;
    QLineEdit* edtTagValueInt;
    QLineEdit* edtTagValueStr;
    QLineEdit* edtTagVAlueFVLN;
    QLineEdit* edtTagValueBin;
    QLineEdit* edtTagValueLength;
    QDateEdit* dtPickerDate;
    QTimeEdit* dtPickerTime;
    QLineEdit* edtTagDescription;
    QPushButton* btnFNSendTag;
    QPushButton* btnSendTagOperation;
    QPushButton* btnFNGetTagDescription;
    QPushButton* btnSetCurrent;

private:
    // Copies the enabled value controls to the driver; every text is converted first.
    void UpdateDrvObject();
    void UpdateEnabled();
    void btnFNGetTagDescriptionClick();
};

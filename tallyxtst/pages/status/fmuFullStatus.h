#pragma once

#include "PageListing.h"
#include "untPages.h"

#include <memory>

class QPlainTextEdit;
class QPushButton;

// "Полное состояние": a text dump of everything the driver can read, which can be interrupted
// and saved.
class TfmFullStatus : public TPage
{
    Q_OBJECT
public:
    explicit TfmFullStatus(QWidget* owner = nullptr);

    QPlainTextEdit* Memo;
    QPushButton* btnFullEcrStatus;
    QPushButton* btnInterrupt;
    QPushButton* btnSaveToFile;

private:
    void btnFullEcrStatusClick();
    void btnSaveToFileClick();
    std::unique_ptr<TMemoListing> FListing;
};

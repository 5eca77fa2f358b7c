/*
 * Drives the shared driver object through the closing steps of a barcode print and builds the list
 * whose positions the barcode pages send as alignment codes.
 */
#include "BarcodeKit.h"

#include "PageWidgets.h"
#include "UiServices.h"
#include "untDriver.h"

#include <QComboBox>

#include <algorithm>
#include <string>

void BarcodeCut(bool pauseBefore, bool pauseAfter)
{
    if (pauseBefore)
        Ui().sleepMs(100);
    TDriver& driver = Driver();
    driver.setUseJournalRibbon(false);
    driver.setUseReceiptRibbon(true);
    driver.setUseSlipDocument(false);
    driver.setStringQuantity(10);
    driver.FeedDocument();
    driver.setCutType(true);
    driver.CutCheck();
    if (pauseAfter)
        Ui().sleepMs(100);
}

void FullWidthLine(bool pauseAfter)
{
    TDriver& driver = Driver();
    driver.setFontType(1);
    driver.GetFontMetrics(); // not examined: the line and the caller's next steps follow
    driver.setLineNumber(10);
    // One byte covers eight dots, so a print width of 576 gives 72 bytes of 0xFF; the lower bound
    // of 0 keeps a negative width from becoming a huge size_t.
    driver.setLineData(std::string(static_cast<size_t>(std::max(driver.PrintWidth() / 8, 0)), '\xFF'));
    driver.PrintLine();
    if (pauseAfter)
        Ui().sleepMs(100);
}

QComboBox* CreateAlignmentCombo(QWidget* parent)
{
    QComboBox* combo = CreateCombo(parent);
    combo->addItem("по центру");
    combo->addItem("влево");
    combo->addItem("вправо");
    combo->setCurrentIndex(0);
    return combo;
}

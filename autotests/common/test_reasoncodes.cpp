/*
 * Tests the reason code dialog, which shows a 32-bit mask as check boxes. SetCode and GetCode turn
 * the mask into boxes and back, and EditCodeText wraps them in a modal dialog that reads and
 * writes decimal text. The last tests cover wheel scrolling and the state that persistent forms
 * hand on to each other.
 */
#include "StringUtils.h"
#include "fmuReasonCodes.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Closes the next modal dialog: with OK, or as the window frame does.
void CloseNextDialog(TfmReasonCodes& dialog, bool ok, std::function<void()> beforeClose = {})
{
    // Must be called before the dialog opens: the zero timer only queues the work, which then runs
    // inside the modal loop of the dialog. Without it EditCodeText would wait for a user. The
    // callback runs first, so it can change boxes before the dialog closes.
    QTimer::singleShot(0, &dialog, [&dialog, ok, beforeClose] {
        if (beforeClose)
            beforeClose();
        if (ok)
            dialog.btnOk->click();
        else
            dialog.reject();
    });
}

int CheckedCount(const TfmReasonCodes& dialog)
{
    int count = 0;
    for (QCheckBox* box : dialog.scrlbx->widget()->findChildren<QCheckBox*>())
        count += box->isChecked() ? 1 : 0;
    return count;
}

} // namespace

TEST(ReasonCodes, RowsAndTexts)
{
    int count = 0;
    const TReasonCodeRow* rows = ReasonCodeRows(&count);
    ASSERT_EQ(count, 23);
    EXPECT_EQ(rows[0].Bit, 0);
    EXPECT_EQ(rows[21].Bit, 21);
    // Bits 0 to 21 fill the first 22 rows and bit 31 takes the last, so row and bit numbers differ
    // there.
    EXPECT_EQ(rows[22].Bit, 31);
    EXPECT_EQ(ReasonCodeExText(0), "Замена фискального накопителя");
    EXPECT_EQ(ReasonCodeExText(21), "Изменение версии ФФД");
    EXPECT_EQ(ReasonCodeExText(31), "Иные причины");
    EXPECT_EQ(ReasonCodeExText(25), "");

    TfmReasonCodes dialog(nullptr, TfmReasonCodes::TMode::Plain);
    EXPECT_EQ(dialog.windowTitle(), "Коды причин изменения сведений о ККТ");
    ASSERT_NE(dialog.FindCheckBox(31), nullptr);
    // The object name uses the row number, 22, while the caption shows the bit number plus one,
    // 32.
    EXPECT_EQ(dialog.FindCheckBox(31)->objectName(), "chk22");
    EXPECT_EQ(dialog.FindCheckBox(31)->text(), "32. Иные причины");
    EXPECT_EQ(dialog.FindCheckBox(25), nullptr);
}

TEST(ReasonCodes, SetAndGetCode)
{
    TfmReasonCodes dialog(nullptr, TfmReasonCodes::TMode::Plain);
    EXPECT_EQ(dialog.GetCode(), 0u);
    dialog.SetCode(0xFFFFFFFFu);
    EXPECT_EQ(CheckedCount(dialog), 23);
    // bits 22..30 have no box and are lost
    EXPECT_EQ(dialog.GetCode(), 0x803FFFFFu);
    dialog.SetCode(0);
    EXPECT_EQ(CheckedCount(dialog), 0);
    // This mask is exactly bits 22 to 30, none of which has a box.
    dialog.SetCode(0x7FC00000u);
    EXPECT_EQ(dialog.GetCode(), 0u);
    dialog.SetCode(0x80000001u);
    EXPECT_TRUE(dialog.FindCheckBox(0)->isChecked());
    EXPECT_TRUE(dialog.FindCheckBox(31)->isChecked());
    EXPECT_EQ(dialog.GetCode(), 0x80000001u);
}

TEST(ReasonCodes, EditCodeTextRoundTrip)
{
    TfmReasonCodes dialog(nullptr, TfmReasonCodes::TMode::Plain);

    // Only code 32: the unsigned text of bit 31.
    QString text = "0";
    CloseNextDialog(dialog, true, [&] { dialog.FindCheckBox(31)->setChecked(true); });
    EXPECT_TRUE(dialog.EditCodeText(text));
    // Bit 31 alone is 2^31; as a signed number the text would be negative.
    EXPECT_EQ(text, "2147483648");

    text = "4294967295";
    CloseNextDialog(dialog, true);
    EXPECT_TRUE(dialog.EditCodeText(text));
    EXPECT_EQ(text, QString::number(0x803FFFFFu));

    // A 64-bit text passes its low 32 bits.
    text = QString::number((qint64(1) << 32) | 5);
    CloseNextDialog(dialog, true);
    EXPECT_TRUE(dialog.EditCodeText(text));
    EXPECT_EQ(text, "5");

    // Closed by the frame: the field stays, even with boxes changed.
    text = "3";
    CloseNextDialog(dialog, false, [&] { dialog.FindCheckBox(5)->setChecked(true); });
    EXPECT_FALSE(dialog.EditCodeText(text));
    EXPECT_EQ(text, "3");

    text = "12a";
    // No closing is queued here, so the text must be rejected before the dialog opens.
    EXPECT_THROW(dialog.EditCodeText(text), EConvertError);
    EXPECT_EQ(text, "12a");
}

TEST(ReasonCodes, WheelScrollsOnceAndIsConsumed)
{
    TfmReasonCodes dialog(nullptr, TfmReasonCodes::TMode::Plain);
    dialog.resize(736, 300);
    dialog.show();
    // Lets the layout settle, since the scroll range is not known before that.
    QApplication::processEvents();
    QScrollBar* bar = dialog.scrlbx->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 200);
    bar->setValue(200);
    QWidget* viewport = dialog.scrlbx->viewport();
    const QPointF at(10, 10);
    // One wheel notch towards the user has a delta of -120, and the position moves by the opposite
    // amount: 200 + 120 = 320.
    QWheelEvent down(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &down);
    // the position moved by the delta alone; the scroll area did not add its own step
    EXPECT_EQ(bar->value(), 320);
    EXPECT_TRUE(down.isAccepted());

    QWheelEvent up(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &up);
    EXPECT_EQ(bar->value(), 200);
}

TEST(ReasonCodes, PersistentFormKeepsItsBoxesPlainFormDoesNot)
{
    {
        // The braces destroy each form before the next is built, so the value can only pass
        // through state kept outside the form.
        TfmReasonCodes dialog(nullptr, TfmReasonCodes::TMode::Persistent);
        dialog.SetCode(0x5u);
    }
    {
        TfmReasonCodes dialog(nullptr, TfmReasonCodes::TMode::Persistent);
        EXPECT_EQ(dialog.GetCode(), 0x5u);
        dialog.SetCode(0);
    }
    {
        TfmReasonCodes plain(nullptr, TfmReasonCodes::TMode::Plain);
        EXPECT_EQ(plain.GetCode(), 0u);
        // This value must not reach the persistent form below, which should still find the 0 set
        // before.
        plain.SetCode(0x80u);
    }
    TfmReasonCodes dialog(nullptr, TfmReasonCodes::TMode::Persistent);
    EXPECT_EQ(dialog.GetCode(), 0u);
}

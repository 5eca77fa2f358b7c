#pragma once

class QComboBox;
class QWidget;

// Shared steps of the barcode pages.

// Feed and partial cut: UseJournalRibbon off, UseReceiptRibbon on, UseSlipDocument off,
// StringQuantity 10, FeedDocument, CutType partial, CutCheck; with pauses of 100 ms where asked.
void BarcodeCut(bool pauseBefore, bool pauseAfter);
// A line of dots across the print width that the metrics query leaves (font 1), ten times; a
// failed query ends nothing, so the caller's next steps, the cut among them, still run.
void FullWidthLine(bool pauseAfter);
// The alignment list: "по центру" (0), "влево" (1), "вправо" (2).
QComboBox* CreateAlignmentCombo(QWidget* parent);

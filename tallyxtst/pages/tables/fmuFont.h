#pragma once

#include "untPages.h"

#include <QString>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// The small font file beside the program: "<program folder>/../Fonts/font_9.spf".
QString SmallFontFileName();

// "Шрифты": font metrics, a character chart, and the downloadable font loaded, hashed, reset.
class TfmFont : public TPage
{
    Q_OBJECT
public:
    explicit TfmFont(QWidget* owner = nullptr);

    QSpinBox* seFontType;
    QPlainTextEdit* Memo;
    QPushButton* btnGetFontMetrics;
    QPushButton* btnGetAllFontMetrics;
    QPushButton* btnPrintChart;
    QPushButton* btnLoadFont;
    QPushButton* btnLoadSmallFont;
    QPushButton* btnReadFontHash;
    QPushButton* btnResetFont;

private:
    void AddValue(const char* caption, const std::string& value);
    void AddMetrics(bool charsAtOne);
    void btnGetFontMetricsClick();
    void btnGetAllFontMetricsClick();
    void btnPrintChartClick();
    void LoadFont(const QString& fileName);

    QStringList FLines; // the report being written
};

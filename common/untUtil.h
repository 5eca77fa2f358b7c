#pragma once

#include <QDateTime>
#include <QString>

class QWidget;
class TRegistry;

// Saves and restores the values of a form's controls under names built from the control path
// (prefix + "." + name for each level). Secrets are never written: a control with tag 1000 and
// everything in it, a masked line edit, and any widget whose "secret" property is true.
void SaveControlParams(const QString& prefix, QWidget* control, TRegistry& registry);
// Returns the number of stored values that were skipped because they had the wrong type.
int LoadControlParams(const QString& prefix, QWidget* control, TRegistry& registry);

// Memo and edit texts are saved up to this many characters.
inline constexpr int kMaxSavedTextLength = 4096;
// The tag that keeps a control (and its children) out of the settings.
inline constexpr int kNoSaveTag = 1000;

// Dates as the driver and the settings hold them: days since 1899-12-30, local time.
double QDateTimeToDateTime(const QDateTime& value);
QDateTime DateTimeToQDateTime(double value);

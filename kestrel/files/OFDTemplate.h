#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

// The values of one OFD template, as typed on the OFD page.
struct TOFDTemplate
{
    QString OFDServer;
    QString OFDPort;
    QString OFDName;
    QString OFDUrl;
    QString INNOFD;
    QString TaxOfficeURL;
    QString ServerKM;
    QString PortKM;
    QString SenderEmail;
};

// A template that cannot be read, is not well-formed XML or cannot be written.
class EOFDTemplateError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads a template (XML, root "OFDParams", one element per value). False when the document has
// no "OFDParams" root; Values are then unchanged. A missing value element gives an empty text.
// The whole file is checked before Values change.
bool LoadOFDTemplate(const QString& FileName, TOFDTemplate& Values);
// Writes a template, indented, version 1.0, UTF-8.
void SaveOFDTemplate(const QString& FileName, const TOFDTemplate& Values);

// The name shown for a template: its file name without folder and extension.
QString OFDTemplateName(const QString& FileName);
// The template list as the page offers it: the last file whose path contains "ЯРУС (ОФД-Я)"
// moves to the front.
QStringList OrderOFDTemplates(const QStringList& Files);

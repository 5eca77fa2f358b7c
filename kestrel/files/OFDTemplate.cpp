/*
 * Loads and saves the values of an OFD template as a small XML document. One table of element
 * names and members drives both directions, so an entry added there is read and written alike.
 * Loading fills a separate record and hands it over only after the parser has reached the end
 * without an error; saving replaces the old file only when everything was written.
 */
#include "OFDTemplate.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <array>
#include <utility>

namespace {

using TField = std::pair<const char*, QString TOFDTemplate::*>;

// Element names in the order they are written.
const std::array<TField, 9> kFields{{
    {"OFDServer", &TOFDTemplate::OFDServer},
    {"OFDPort", &TOFDTemplate::OFDPort},
    {"OFDName", &TOFDTemplate::OFDName},
    {"OFDUrl", &TOFDTemplate::OFDUrl},
    {"INNOFD", &TOFDTemplate::INNOFD},
    {"TaxOfficeURL", &TOFDTemplate::TaxOfficeURL},
    {"ServerKM", &TOFDTemplate::ServerKM},
    {"PortKM", &TOFDTemplate::PortKM},
    {"SenderEmail", &TOFDTemplate::SenderEmail},
}};

// A value element; a carriage return goes as a character reference, since a reader turns a
// literal one into a line feed.
void writeValue(QXmlStreamWriter& xml, const char* name, const QString& value)
{
    xml.writeStartElement(name);
    // "a\rb" splits into "a" and "b" with one reference between them; a value without a carriage
    // return stays one part and gets none.
    const QStringList parts = value.split('\r');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            xml.writeEntityReference("#13");
        xml.writeCharacters(parts[i]);
    }
    xml.writeEndElement();
}

} // namespace

bool LoadOFDTemplate(const QString& FileName, TOFDTemplate& Values)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EOFDTemplateError(
            QString("Не удалось открыть шаблон \"%1\": %2").arg(FileName, file.errorString()).toStdString());
    QXmlStreamReader xml(&file);
    TOFDTemplate read;
    std::array<bool, kFields.size()> seen{};
    bool found = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() != QLatin1String("OFDParams")) {
            // An OFDParams element nested inside another root is skipped with it, so only a root
            // of that name counts.
            xml.skipCurrentElement();
            continue;
        }
        found = true;
        while (xml.readNextStartElement()) {
            bool known = false;
            for (size_t i = 0; i < kFields.size(); ++i) {
                // The first element of a name wins: a repeat finds its seen flag set, stays
                // unknown and is skipped.
                if (!seen[i] && xml.name() == QLatin1String(kFields[i].first)) {
                    read.*kFields[i].second = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    seen[i] = known = true;
                    break;
                }
            }
            if (!known)
                xml.skipCurrentElement();
        }
    }
    // The outer loop runs on past the closing OFDParams tag, so damage after it is reported here
    // too.
    if (xml.hasError())
        throw EOFDTemplateError(QString("Ошибка в шаблоне \"%1\": %2 (строка %3, столбец %4)")
                                    .arg(OFDTemplateName(FileName), xml.errorString())
                                    .arg(xml.lineNumber())
                                    .arg(xml.columnNumber())
                                    .toStdString());
    if (found)
        Values = read;
    return found;
}

void SaveOFDTemplate(const QString& FileName, const TOFDTemplate& Values)
{
    // QSaveFile writes to a temporary file, so an existing template stays whole until commit.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EOFDTemplateError(
            QString("Не удалось создать файл \"%1\": %2").arg(FileName, file.errorString()).toStdString());
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument("1.0");
    xml.writeStartElement("OFDParams");
    for (const auto& [name, member] : kFields)
        writeValue(xml, name, Values.*member);
    xml.writeEndElement();
    xml.writeEndDocument();
    // A writer error skips commit, and the destructor then drops the temporary file.
    if (xml.hasError() || !file.commit())
        throw EOFDTemplateError(
            QString("Не удалось записать файл \"%1\": %2").arg(FileName, file.errorString()).toStdString());
}

QString OFDTemplateName(const QString& FileName) { return QFileInfo(FileName).completeBaseName(); }

QStringList OrderOFDTemplates(const QStringList& Files)
{
    QStringList result = Files;
    qsizetype index = -1;
    for (qsizetype i = 0; i < result.size(); ++i)
        if (result[i].contains(QString::fromUtf8("ЯРУС (ОФД-Я)")))
            index = i;
    // Neither -1 (no match) nor 0 (already first) needs a move. With matches at 1 and 3 of four
    // files, index ends at 3 and the order becomes 3, 0, 1, 2.
    if (index > 0)
        result.move(index, 0);
    return result;
}

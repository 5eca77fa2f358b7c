/*
 * Tests that OFD connection templates survive being saved to XML and loaded again, and that a file
 * which cannot be used leaves the caller's record as it was. sample gives a fully filled record
 * and same compares two records, so most checks load over or against known values. The last test
 * covers the template folder: how its path is built, which files are listed and in what order they
 * are offered.
 */
#include "OFDTemplate.h"
#include "untUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Returns void because ASSERT_TRUE needs it; a failure leaves only this helper, not the calling
// test. The file is flushed and closed when QFile goes out of scope, so a load right after the
// call sees all the data.
void writeFile(const QString& name, const QByteArray& data)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// All nine values differ, so a lost or swapped field is noticed. The quotes, the ampersand and the
// angle brackets have to be escaped in XML.
TOFDTemplate sample()
{
    return {"ofd.example.ru", "7777", "ООО \"Ярус\" & Ко", "www.ofd.ru", "7728699517", "www.nalog.gov.ru",
            "km.example.ru",  "7790", "<kkt>@example.ru"};
}

// A field added to TOFDTemplate must be added here as well, or its loss in a round trip goes
// unnoticed.
bool same(const TOFDTemplate& a, const TOFDTemplate& b)
{
    return a.OFDServer == b.OFDServer && a.OFDPort == b.OFDPort && a.OFDName == b.OFDName && a.OFDUrl == b.OFDUrl &&
           a.INNOFD == b.INNOFD && a.TaxOfficeURL == b.TaxOfficeURL && a.ServerKM == b.ServerKM &&
           a.PortKM == b.PortKM && a.SenderEmail == b.SenderEmail;
}

} // namespace

TEST(OFDTemplate, SaveAndLoadRoundTripThroughARealFile)
{
    QTemporaryDir dir;
    // The Cyrillic file name checks the path handling too, and is needed for the template name at
    // the end.
    const QString name = dir.filePath("Ярус.xml");
    SaveOFDTemplate(name, sample());
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << xml.constData();
    EXPECT_TRUE(xml.contains("\n    <OFDServer>ofd.example.ru</OFDServer>")) << xml.constData();
    EXPECT_LT(xml.indexOf("<OFDServer>"), xml.indexOf("<SenderEmail>"));

    TOFDTemplate read;
    ASSERT_TRUE(LoadOFDTemplate(name, read));
    EXPECT_TRUE(same(read, sample()));
    EXPECT_EQ(OFDTemplateName(name), "Ярус");
}

TEST(OFDTemplate, LineEndsAndOddCharactersSurviveSaveAndLoad)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("t.xml");
    // An XML parser turns a literal CR LF into LF, while the reference &#13; stays a real CR. The
    // saver must therefore write each CR as a reference to get it back.
    writeFile(name, "<OFDParams><OFDName>a&#13;b</OFDName><OFDUrl>c\r\nd&#13;&#10;e\tf</OFDUrl></OFDParams>");
    TOFDTemplate read;
    ASSERT_TRUE(LoadOFDTemplate(name, read));
    EXPECT_EQ(read.OFDName, "a\rb");
    EXPECT_EQ(read.OFDUrl, "c\nd\r\ne\tf"); // a literal CR LF is read as LF
    TOFDTemplate values = sample();
    values.OFDName = "a\rb\r";
    // A value made only of line ends must not be taken for layout white space and dropped.
    values.INNOFD = "\r\n\r";
    // Here &#13; is plain text, so its ampersand must be escaped, or loading would turn it into a
    // CR.
    values.SenderEmail = "x]]>y&#13;z";
    SaveOFDTemplate(name, values);
    ASSERT_TRUE(LoadOFDTemplate(name, read));
    EXPECT_TRUE(same(read, values));
    EXPECT_EQ(read.OFDName, "a\rb\r");
}

TEST(OFDTemplate, MissingElementsAreEmptyAndAnotherRootChangesNothing)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("a.xml"), "<?xml version=\"1.0\"?><OFDParams><OFDName>X</OFDName><Extra><y/></Extra>"
                                     "<OFDPort> 1 </OFDPort></OFDParams>");
    // Starting from a full record shows that elements absent from the file are cleared, not left
    // at their old values. The unknown Extra element with its child is skipped, and spaces inside
    // a value are kept.
    TOFDTemplate values = sample();
    ASSERT_TRUE(LoadOFDTemplate(dir.filePath("a.xml"), values));
    EXPECT_EQ(values.OFDName, "X");
    EXPECT_EQ(values.OFDPort, " 1 ");
    EXPECT_EQ(values.PortKM, "");
    EXPECT_EQ(values.OFDServer, "");

    writeFile(dir.filePath("b.xml"), "<Other><OFDName>X</OFDName></Other>");
    values = sample();
    // Well-formed XML with another root gives false; only unreadable or malformed files throw.
    EXPECT_FALSE(LoadOFDTemplate(dir.filePath("b.xml"), values));
    EXPECT_TRUE(same(values, sample()));
}

TEST(OFDTemplate, MalformedXmlIsAClearErrorAndChangesNothing)
{
    QTemporaryDir dir;
    // A mismatched end tag, an empty document and content after the root. In the last one
    // OFDParams itself is complete, so the record may be filled only after the whole document has
    // been parsed.
    const std::pair<const char*, QByteArray> files[] = {
        {"broken.xml", "<OFDParams><OFDName>X</OFDName><OFDPort>1</OFDParams>"},
        {"empty.xml", ""},
        {"tail.xml", "<OFDParams><OFDName>X</OFDName></OFDParams><more/>"},
    };
    for (const auto& [name, data] : files) {
        writeFile(dir.filePath(name), data);
        TOFDTemplate values = sample();
        try {
            LoadOFDTemplate(dir.filePath(name), values);
            ADD_FAILURE() << name << " was accepted";
        } catch (const EOFDTemplateError& e) {
            EXPECT_NE(std::string(e.what()).find("Ошибка в шаблоне"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(same(values, sample())) << name;
    }
    TOFDTemplate values;
    EXPECT_THROW(LoadOFDTemplate(dir.filePath("none.xml"), values), EOFDTemplateError);
    // Saving does not create missing folders.
    EXPECT_THROW(SaveOFDTemplate(dir.filePath("no/such/folder.xml"), sample()), EOFDTemplateError);
}

TEST(OFDTemplate, TheTemplateFolderIsCreatedAndListedWithTheYarusTemplateFirst)
{
    QTemporaryDir dir;
    // Points the common data folder at the temporary one. The variable belongs to the whole
    // process, so it is removed at the end for the tests that follow.
    qputenv(kCommonDataEnv, dir.path().toLocal8Bit());
    const QString folder = GetTemplatesPath();
    // The path ends with a slash, and the file names below are appended to it directly.
    EXPECT_EQ(folder, dir.path() + "/Vellumark/Kestrel/Templates/");
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_TRUE(GetFiles(folder, "*.xml").isEmpty());
    EXPECT_TRUE(GetFiles(dir.filePath("missing"), "*.xml").isEmpty());

    writeFile(folder + "b.xml", "<OFDParams/>");
    writeFile(folder + "ЯРУС (ОФД-Я).xml", "<OFDParams/>");
    writeFile(folder + "a.XML", "<OFDParams/>");
    writeFile(folder + "c.txt", "");
    QDir().mkdir(folder + "sub.xml");
    const QStringList files = GetFiles(folder, "*.xml");
    // Three files remain: the mask ignores case and so accepts a.XML, while c.txt and the folder
    // sub.xml are left out.
    ASSERT_EQ(files.size(), 3);
    const QStringList ordered = OrderOFDTemplates(files);
    EXPECT_EQ(OFDTemplateName(ordered[0]), "ЯРУС (ОФД-Я)");
    EXPECT_EQ(OFDTemplateName(ordered[1]), "a");
    EXPECT_EQ(OFDTemplateName(ordered[2]), "b");
    // Masks are separated by semicolons: the three XML files plus c.txt.
    EXPECT_EQ(GetFiles(folder, "*.txt;*.xml").size(), 4);
    qunsetenv(kCommonDataEnv);
}

// The description read back by a real XML reader.
#include "Driver30.h"
#include "TVmTallyx1C30.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Uses a reader that knows nothing of the writer's escaping, so matching values prove that the
// text is well-formed and survives the round trip.
TEST(DescriptionXml, ParsesAndKeepsTheValues)
{
    SetTallyx1C30Factory([]() -> std::shared_ptr<ITallyx1C30Control> { return std::make_shared<TFakeTallyx1C30>(); });
    TDriver30 driver([](int dispId) -> std::string {
        // Both answers carry characters that need escaping in an attribute: angle brackets, an
        // ampersand and quotes.
        return dispId == TDriver30::kDriverVersionDispId ? "5.17 <beta> & \"rc\"" : "D:\\R&D\\\"logs\"\\drv.log";
    });
    std::string text;
    ASSERT_EQ(driver.GetDescription(text), 1);
    // The factory is shared by the whole program, so it is reset before the checks that could end
    // the test early.
    SetTallyx1C30Factory(nullptr);

    QXmlStreamReader reader(QByteArray::fromStdString(text));
    ASSERT_EQ(reader.readNext(), QXmlStreamReader::StartDocument);
    EXPECT_EQ(reader.documentVersion(), QStringLiteral("1.0"));
    EXPECT_EQ(reader.documentEncoding(), QStringLiteral("UTF-8"));
    ASSERT_TRUE(reader.readNextStartElement()) << reader.errorString().toStdString();
    EXPECT_EQ(reader.name(), QStringLiteral("DriverDescription"));
    const QXmlStreamAttributes attributes = reader.attributes();
    EXPECT_EQ(attributes.size(), 10);
    EXPECT_EQ(attributes.value("DriverVersion").toString(), QStringLiteral("5.17 <beta> & \"rc\""));
    // The folder keeps its last backslash and loses just the file name.
    EXPECT_EQ(attributes.value("LogPath").toString(), QStringLiteral("D:\\R&D\\\"logs\"\\"));
    EXPECT_TRUE(attributes.value("Name").toString().endsWith(
        QString::fromUtf8(" с передачей данных в ОФД 4.7 (ФФД 1.2)") + QString::fromUtf8(BuildWidthSuffix())));
    reader.skipCurrentElement();
    // Reads on past the root element, so that an error in trailing text would also be noticed.
    while (!reader.atEnd())
        reader.readNext();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
}

} // namespace

/*
 * Checks that the state of form controls survives a trip through the registry: one form is filled
 * and saved under a test key, then a second, fresh form is loaded from it, so what the second one
 * shows must come from the stored values. Value names are the object names from the form down to
 * the control, joined with dots. TRegistry and the date conversions are also tested on their own.
 * Stored values outlive the TRegistry object, so the registry tests delete their key before they
 * start.
 */
#include "BaseForm.h"
#include "Registry.h"
#include "untUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

const char kKey[] = "\\SOFTWARE\\Vellumark\\Tests\\Settings";

// The parent chain built here decides the stored value names, so renaming or moving a control
// breaks the names the tests spell out. The widgets belong to root through Qt parenthood and go
// with it; the raw pointers must not be deleted.
struct Form
{
    QWidget root;
    QWidget* panel;
    QLineEdit* edit;
    QLineEdit* readOnly;
    QLineEdit* masked;
    QLineEdit* secret;
    QPlainTextEdit* memo;
    QComboBox* combo;
    QCheckBox* check;
    QCheckBox* noSave;
    QSpinBox* spin;
    QDateTimeEdit* date;
    QTabWidget* tabs;
    QLineEdit* onTab;

    Form()
    {
        root.setObjectName("fmTest");
        panel = new QWidget(&root);
        panel->setObjectName("pnlMain");
        edit = make<QLineEdit>("edtText");
        readOnly = make<QLineEdit>("edtReadOnly");
        readOnly->setReadOnly(true);
        masked = make<QLineEdit>("edtMasked");
        masked->setEchoMode(QLineEdit::Password);
        secret = make<QLineEdit>("edtToken");
        // The echo mode stays normal, so only this property can keep the text from being saved.
        secret->setProperty("secret", true);
        memo = make<QPlainTextEdit>("memText");
        combo = make<QComboBox>("cbChoice");
        combo->addItems({"a", "b", "c", "d", "e"});
        check = make<QCheckBox>("chbFlag");
        noSave = make<QCheckBox>("chbConnected");
        SetControlTag(noSave, kNoSaveTag);
        spin = make<QSpinBox>("seCount");
        spin->setRange(0, 1000);
        date = make<QDateTimeEdit>("dtpDate");
        tabs = make<QTabWidget>("PageControl");
        auto* sheet = new QWidget;
        // QTabWidget puts the sheet under an inner stack widget of its own. The expected value
        // name has no segment for that stack.
        tabs->addTab(sheet, "x");
        onTab = new QLineEdit(sheet);
        onTab->setObjectName("edtOnTab");
    }
    template <typename T> T* make(const char* name)
    {
        auto* w = new T(panel);
        w->setObjectName(name);
        return w;
    }
};

class SettingsTest : public ::testing::Test
{
protected:
    // Without this, values left by an earlier test or run could pass for the ones under test.
    void SetUp() override
    {
        TRegistry registry;
        registry.DeleteKey(kKey);
    }
    void save(Form& form)
    {
        TRegistry registry;
        // The true lets OpenKey create the key that SetUp deleted. load passes false, so something
        // must have been stored before it is called.
        ASSERT_TRUE(registry.OpenKey(kKey, true));
        SaveControlParams("fmTest", &form.root, registry);
    }
    // Gives the count from LoadControlParams: 0 when every value fits, 2 when two values have the
    // wrong type.
    int load(Form& form)
    {
        TRegistry registry;
        EXPECT_TRUE(registry.OpenKey(kKey, false));
        return LoadControlParams("fmTest", &form.root, registry);
    }
};

} // namespace

TEST_F(SettingsTest, RoundTripOfEveryKindAndTheValueNames)
{
    Form a;
    a.edit->setText("Привет");
    // Longer than what is stored: the text is cut to kMaxSavedTextLength and form b gets 4096
    // characters back. This letter takes two bytes in UTF-8, so a cut by bytes would leave only
    // half as many.
    a.memo->setPlainText(QString(5000, QChar(0x0416)));
    a.combo->setCurrentIndex(3);
    a.check->setChecked(true);
    a.spin->setValue(42);
    a.date->setDateTime(QDateTime(QDate(2026, 12, 21), QTime(10, 30, 15)));
    a.onTab->setText("tab");
    save(a);

    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(kKey, false));
    EXPECT_TRUE(registry.ValueExists("fmTest.pnlMain.edtText"));
    EXPECT_TRUE(registry.ValueExists("fmTest.pnlMain.PageControl..edtOnTab")); // unnamed sheet: empty segment
    EXPECT_EQ(registry.ReadString("fmTest.pnlMain.memText").size(), kMaxSavedTextLength);
    // The index is stored, not the item's text, so reordering the items would change what a saved
    // value selects.
    EXPECT_EQ(registry.GetDataType("fmTest.pnlMain.cbChoice"), TRegistry::DataType::Integer);

    Form b;
    EXPECT_EQ(load(b), 0);
    EXPECT_EQ(b.edit->text(), "Привет");
    EXPECT_EQ(b.memo->toPlainText(), QString(4096, QChar(0x0416)));
    EXPECT_EQ(b.combo->currentIndex(), 3);
    EXPECT_TRUE(b.check->isChecked());
    EXPECT_EQ(b.spin->value(), 42);
    EXPECT_EQ(b.date->dateTime(), QDateTime(QDate(2026, 12, 21), QTime(10, 30, 15)));
    EXPECT_EQ(b.onTab->text(), "tab");
}

TEST_F(SettingsTest, SecretsReadOnlyAndTaggedControlsAreNeverWritten)
{
    Form a;
    a.readOnly->setText("shown by the page");
    a.masked->setText("1234");
    a.secret->setText("token");
    a.noSave->setChecked(true);
    save(a);
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(kKey, false));
    for (const QString& name : registry.GetValueNames()) {
        EXPECT_FALSE(name.endsWith("edtReadOnly")) << name.toStdString();
        EXPECT_FALSE(name.endsWith("edtMasked")) << name.toStdString();
        EXPECT_FALSE(name.endsWith("edtToken")) << name.toStdString();
        EXPECT_FALSE(name.endsWith("chbConnected")) << name.toStdString();
    }
    Form b;
    // Nothing was stored for this control, so loading must leave the text set here alone.
    b.readOnly->setText("kept");
    load(b);
    EXPECT_EQ(b.readOnly->text(), "kept");
}

TEST_F(SettingsTest, ComboOutOfRangeComesBackAtItemZero)
{
    // Five items make 0 to 4 the valid indexes. 5 is the first one past the end, and -1 is Qt's
    // own index for no selection, which must not be restored either.
    for (int stored : {7, -1, 5}) {
        {
            TRegistry registry;
            ASSERT_TRUE(registry.OpenKey(kKey, true));
            registry.WriteInteger("fmTest.pnlMain.cbChoice", stored);
        }
        Form b;
        // A filled combo box already stands at 0, so it is moved away first; otherwise a load that
        // did nothing would pass.
        b.combo->setCurrentIndex(2);
        load(b);
        EXPECT_EQ(b.combo->currentIndex(), 0) << stored;
    }
}

TEST_F(SettingsTest, AValueOfTheWrongTypeIsSkippedAndTheOthersLoad)
{
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(kKey, true));
        // The combo box expects an integer and gets text, the edit expects text and gets an
        // integer. Both must keep what the form had before the load, while the spin box still
        // takes its 7.
        registry.WriteString("fmTest.pnlMain.cbChoice", "three");
        registry.WriteInteger("fmTest.pnlMain.edtText", 5);
        registry.WriteInteger("fmTest.pnlMain.seCount", 7);
    }
    Form b;
    b.combo->setCurrentIndex(1);
    b.edit->setText("default");
    EXPECT_EQ(load(b), 2);
    EXPECT_EQ(b.combo->currentIndex(), 1);
    EXPECT_EQ(b.edit->text(), "default");
    EXPECT_EQ(b.spin->value(), 7);
}

TEST(Registry, TypesKeysAndReadOnlyKeys)
{
    TRegistry registry;
    const QString key = "\\SOFTWARE\\Vellumark\\Tests\\Types";
    registry.DeleteKey(key);
    EXPECT_FALSE(registry.OpenKey(key, false));
    ASSERT_TRUE(registry.OpenKey(key, true));
    // The dot and the slash must stay part of the value name and not be taken for path separators.
    registry.WriteInteger("a.b/c", 5);
    registry.WriteString("s", "текст");
    registry.WriteFloat("f", 46012.4375);
    registry.WriteBool("flag", true);
    registry.CloseKey();

    // Reading through a second object proves that the values were stored and not just held by the
    // first one.
    TRegistry other;
    ASSERT_TRUE(other.OpenKeyReadOnly(key));
    EXPECT_EQ(other.ReadInteger("a.b/c"), 5);
    EXPECT_EQ(other.ReadString("s"), "текст");
    EXPECT_DOUBLE_EQ(other.ReadFloat("f"), 46012.4375);
    EXPECT_TRUE(other.ReadBool("flag"));
    EXPECT_THROW(other.ReadInteger("s"), ERegistryException);
    EXPECT_THROW(other.ReadString("missing"), ERegistryException);
    EXPECT_THROW(other.WriteInteger("x", 1), ERegistryException);
    // The refused write of x must leave nothing behind, so only the four values written above are
    // listed.
    EXPECT_EQ(other.GetValueNames().size(), 4);
    EXPECT_TRUE(other.GetValueNames().contains("a.b/c"));
}

TEST(Registry, EveryValueNameRoundTrips)
{
    TRegistry registry;
    const QString key = "\\SOFTWARE\\Vellumark\\Tests\\Names";
    registry.DeleteKey(key);
    ASSERT_TRUE(registry.OpenKey(key, true));
    // Names that an escaping scheme could mix up: %40 is the percent code of @, so %40key and @key
    // would become one name if the percent sign were not escaped too. Each name stores its own
    // index, which exposes such a clash.
    const QStringList names = {"@key", "@default", "", "%40key", "%2F", "a%25b", "%", "/\\", "@", "@keys", "x@key"};
    for (int i = 0; i < names.size(); ++i)
        registry.WriteInteger(names[i], i);
    registry.CloseKey();

    TRegistry other;
    ASSERT_TRUE(other.OpenKeyReadOnly(key));
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_TRUE(other.ValueExists(names[i])) << names[i].toStdString();
        EXPECT_EQ(other.ReadInteger(names[i]), i) << names[i].toStdString();
    }
    QStringList listed = other.GetValueNames();
    listed.sort();
    QStringList expected = names;
    expected.sort();
    EXPECT_EQ(listed, expected);
}

TEST(DateTimeConversion, WallClockValuesSurviveDaylightSavingAndMidnight)
{
    // A null array means TZ was not set at all, which differs from set but empty; the restore at
    // the end depends on that.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // Covers summer time, midnight, the last millisecond of the day Berlin changes to summer time,
    // day zero itself (30 December 1899) and a date long before it.
    const QDateTime cases[] = {QDateTime(QDate(2026, 7, 1), QTime(12, 30, 15)),
                               QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
                               QDateTime(QDate(2026, 3, 29), QTime(23, 59, 59, 999)),
                               QDateTime(QDate(1899, 12, 30), QTime(6, 0)), QDateTime(QDate(1800, 5, 1), QTime(13, 0))};
    for (const QDateTime& value : cases)
        EXPECT_EQ(DateTimeToQDateTime(QDateTimeToDateTime(value)), value) << value.toString().toStdString();
    // 46204 days lie between 30 December 1899 and 1 July 2026, and noon adds half a day.
    EXPECT_DOUBLE_EQ(QDateTimeToDateTime(QDateTime(QDate(2026, 7, 1), QTime(12, 0))), 46204.5);
    EXPECT_EQ(DateTimeToQDateTime(46204.75), QDateTime(QDate(2026, 7, 1), QTime(18, 0)));
    // before the epoch the fraction's absolute value is the time of day
    EXPECT_EQ(DateTimeToQDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    // Adding the time to day -1 would give -0.75, so for negative days it has to be subtracted.
    EXPECT_DOUBLE_EQ(QDateTimeToDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    // The C library must reread TZ, or later tests in this process could still run in Berlin time.
    tzset();
}

/*
 * Builds a fixed-size modal box with a title, version lines and two clickable labels that open the
 * maker's site or a mail to support. The constructor creates and translates the fixed parts,
 * CreateAboutBox then fills in the caller's title and lines, and ShowAboutBox runs the box and
 * destroys it. Clicks reach the dialog through event filters and leave it through the Ui()
 * service, so a test service can record them.
 */
#include "fmuAbout.h"

#include "LangTranslate.h"
#include "MakerInfo.h"
#include "UiServices.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* linkLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setCursor(Qt::PointingHandCursor);
    label->setStyleSheet("color: blue;");
    return label;
}

// A QLabel has no clicked signal, so this filter turns a mouse release on the watched widget into
// a call of the stored function. The release of any mouse button counts.
class ClickFilter : public QObject
{
public:
    ClickFilter(QObject* parent, std::function<void()> onClick) : QObject(parent), FOnClick(std::move(onClick)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            FOnClick();
        // The event is passed on, so the label still handles the release itself.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FOnClick;
};

} // namespace

TfmAbout::TfmAbout(QWidget* parent) : TBaseForm(parent)
{
    setObjectName("fmAbout");
    setWindowTitle("О программе");
    setFixedSize(376, 332);

    NameLabel = new QLabel(this);
    NameLabel->setObjectName("NameLabel");
    NameLabel->setAlignment(Qt::AlignCenter);
    NameLabel->setWordWrap(true);
    QFont font = NameLabel->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.5);
    NameLabel->setFont(font);

    auto* makerLabel = new QLabel(MakerInfo::Name, this);
    makerLabel->setObjectName("lblMaker");
    makerLabel->setAlignment(Qt::AlignCenter);

    lbVersion = new QListWidget(this);
    lbVersion->setObjectName("lbVersion");
    lbVersion->setFrameShape(QFrame::NoFrame);
    lbVersion->setFocusPolicy(Qt::NoFocus);
    lbVersion->setStyleSheet("background: transparent;");

    auto* lblWebSite = new QLabel("Наш Web-сайт:", this);
    lblWebSite->setObjectName("lblWebSite");
    lblURL = linkLabel(this, "lblURL", MakerInfo::WebSite);
    auto* lblSupport = new QLabel("Тех. поддержка:", this);
    lblSupport->setObjectName("lblSupport");
    lblSupportMail = linkLabel(this, "lblSupportMail", MakerInfo::SupportMail);
    // Each filter is a child of the label it watches and the labels are children of the dialog, so
    // the captured this stays valid as long as a click can arrive.
    lblURL->installEventFilter(new ClickFilter(lblURL, [this] { lblURLClick(); }));
    lblSupportMail->installEventFilter(new ClickFilter(lblSupportMail, [this] { lblSupportMailClick(); }));

    auto* address = new QLabel(MakerInfo::PostalAddress, this);
    address->setObjectName("lblAddress");
    address->setAlignment(Qt::AlignCenter);

    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* links = new QGridLayout;
    links->addWidget(lblWebSite, 0, 0);
    links->addWidget(lblURL, 0, 1);
    links->addWidget(lblSupport, 1, 0);
    links->addWidget(lblSupportMail, 1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NameLabel);
    layout->addWidget(makerLabel);
    // The stretch of 1 gives the version list the height left over in the fixed window.
    layout->addWidget(lbVersion, 1);
    layout->addLayout(links);
    layout->addWidget(address);
    layout->addWidget(btnOK, 0, Qt::AlignHCenter);

    // Runs once all the child widgets exist and before CreateAboutBox sets the title and version
    // lines, so the caller's texts are not yet in the box.
    TranslateComponent(this);
}

void TfmAbout::lblURLClick() { Ui().openUrl(MakerInfo::WebSite); }

void TfmAbout::lblSupportMailClick() { Ui().openUrl(QString("mailto:") + MakerInfo::SupportMail); }

TfmAbout* CreateAboutBox(QWidget* parent, const QString& title, const QStringList& lines)
{
    auto* box = new TfmAbout(parent); // the parent window owns the box's window
    // ShowAboutBox deletes the box by hand after exec returns; deletion on close as well would
    // destroy it twice.
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->NameLabel->setText(title);
    box->lbVersion->addItems(lines);
    return box;
}

void ShowAboutBox(QWidget* parent, const QString& title, const QStringList& lines)
{
    TfmAbout* box = CreateAboutBox(parent, title, lines);
    box->exec();
    // Without this the parent would keep each closed box until its own destruction.
    delete box;
}

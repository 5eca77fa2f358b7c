#pragma once

#include "ParamPage.h"
#include "TCPDeviceSearch.h"

#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

// The register's address and port, typed or picked from the registers announcing themselves.
class TfmTCPParams : public TParamPage
{
    Q_OBJECT
public:
    explicit TfmTCPParams(QWidget* parent = nullptr);
    ~TfmTCPParams() override;

    void FormShow() override;
    void Next() override;
    void Prev() override;
    void Home() override;
    void CloseEvent() override;

    void btnCheckConnectionClick();
    void ListViewClick();

    // The port the page listens on for announcements (tests use a free one).
    static quint16& ListenPort();
    TTCPDeviceSearch& Search() { return *FSearch; }

    QLineEdit* edtIP = nullptr;
    QLineEdit* edtTCPPort = nullptr;
    QPushButton* btnCheckConnection = nullptr;
    QTreeWidget* ListView = nullptr;
    QLabel* lblInfo = nullptr;
    QLabel* lblSearch = nullptr;
    QProgressBar* gifProgress = nullptr;

private:
    void DeviceFound(TTCPSearchItem* item);
    void StopSearch();

    std::unique_ptr<TTCPDeviceSearch> FSearch;
};
